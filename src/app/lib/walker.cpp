/*
 * Steers the player along a route by setting its movement input once a frame. WalkTo plans the
 * route, then loops: check the reasons to stop, point the stick at the next corner through
 * SteerTowards, and let the caller's `tick` run the frame. However the loop ends, the stick is
 * released and the result filled in from where the player then stands.
 */
#include "app/lib/walker.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/engine.h"
#include "platform/packages/melee_input.h"
#include "platform/packages/third_person.h"
#include "platform/world/navigation.h"

namespace campus::app {

namespace {

// Measured on the unscaled clock, so a walk also ends when game time stands still.
constexpr double kStuckAfterRealSeconds = 3;
// Metres the way left must shrink below the best so far to count. Slow progress adds up: at 0.02 m
// a frame, the third frame (0.06) counts.
constexpr float kHeadway = 0.05f;
constexpr float kCornerReach = 0.3f;


/// The movement input that heads for world direction `dir` (on the ground) for a character
/// whose movement is relative to a camera heading of `yawDegrees`.
glm::vec2 InputTowards(const glm::vec3& dir, float yawDegrees) {
  const glm::quat yaw = glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0));
  // Undoes the camera's turn: with a yaw of 90, east (1, 0, 0) becomes (0, 0, 1), which is stick
  // (0, 1), straight ahead.
  const glm::vec3 local = glm::inverse(yaw) * dir;
  return {local.x, local.z};
}

}  // namespace

bool SteerTowards(SceneNode& player, const glm::vec3& direction) {
  auto* hero = player.GetComponent<ThirdPersonController>();
  if (!hero) return false;
  const glm::vec3 flat(direction.x, 0, direction.z);
  // Normalizing a zero vector would give NaN, so a tiny direction becomes a released stick.
  const glm::vec2 v = glm::length(flat) < 1e-6f ? glm::vec2(0.f) : InputTowards(glm::normalize(flat), hero->cameraYaw);
  if (auto* in = player.GetComponent<MeleeInput>(); in && in->enabled())
    in->moveInput = v;
  else
    hero->moveInput = v;
  return true;
}

WalkResult WalkTo(Engine& e, SceneNode& player, const glm::vec3& target, float arriveWithin, const WalkHooks& hooks) {
  WalkResult r;
  // Held as Refs because a tick runs the game and the player may be gone after it; the loop tests
  // them before each use.
  Ref<ThirdPersonController> hero(player.GetComponent<ThirdPersonController>());
  if (!hero) {
    r.reason = "the player has no character controller to walk with";
    return r;
  }
  Ref<MeleeInput> input(player.GetComponent<MeleeInput>());
  Ref<SceneNode> self(&player);

  const glm::vec3 start = player.position();
  // The route: the navigation mesh's path when the scene has one, else the straight line; its
  // last point is the target itself (the mesh's end may lie a little off it).
  std::vector<glm::vec3> route{start, target};
  if (NavigationSystem* nav = NavigationSystem::Current()) {
    const NavPath path = nav->FindPath(start, target);
    if (path.status == NavPathStatus::Partial || path.status == NavPathStatus::NoEnd) {
      r.end = WalkEnd::NoPath;
      r.reason = "no path leads there";
      r.left = GroundDistance(start, target);
      return r;
    }
    if (path.status == NavPathStatus::Complete && path.corners.size() >= 2) {
      route = path.corners;
      // The ends become the exact positions, so the last leg leads to the point arrival is
      // measured against.
      route.front() = start;
      route.back() = target;
    }
  }
  // Route length still to walk from `here` while heading for corner `leg`.
  auto remaining = [&route](const glm::vec3& here, std::size_t leg) {
    float sum = GroundDistance(here, route[leg]);
    for (std::size_t i = leg + 1; i < route.size(); ++i) sum += GroundDistance(route[i - 1], route[i]);
    return sum;
  };
  // Corner 0 is the start itself, so the first one to head for is 1.
  std::size_t leg = 1;
  const float distance = remaining(start, leg);
  // For 30 m at a walk speed of 3 this gives 10 * 2 + 10 = 30 game seconds; the floor of 0.1
  // avoids dividing by zero.
  const double limit = distance / std::max(hero->walkSpeed, 0.1f) * 2 + 10;
  const double gameStart = e.time.time;
  const double realStart = e.time.unscaledTime;
  float best = distance;
  double lastHeadway = realStart;
  r.end = WalkEnd::Arrived;
  while (true) {
    if (!self || !hero) {
      r.end = WalkEnd::CannotWalk;
      r.reason = "the player is gone";
      break;
    }
    const glm::vec3 here = self->position();
    // Tested before the other endings, so a player already there has arrived even if down or
    // interrupted.
    if (GroundDistance(here, target) <= arriveWithin) break;
    // A corner counts as passed within a stride of it.
    while (leg + 1 < route.size() && GroundDistance(here, route[leg]) <= kCornerReach) ++leg;
    const float left = remaining(here, leg);
    if (hero->isDead) {
      r.end = WalkEnd::Down;
      break;
    }
    if (std::string why = hooks.interrupt ? hooks.interrupt() : std::string(); !why.empty()) {
      r.end = WalkEnd::Interrupted;
      r.reason = std::move(why);
      break;
    }
    if (e.time.time - gameStart > limit) {
      r.end = WalkEnd::TimedOut;
      break;
    }
    if (left < best - kHeadway) {
      best = left;
      lastHeadway = e.time.unscaledTime;
    } else if (e.time.unscaledTime - lastHeadway > kStuckAfterRealSeconds) {
      r.end = WalkEnd::Stuck;
      r.reason = e.timeScale() < 0.001f ? "time stands still" : "the player cannot move";
      break;
    }
    const glm::vec3 toward = route[leg];
    // Never a zero vector as long as `arriveWithin` is not negative: corners within reach were
    // just passed, and the target is still farther off than that.
    const glm::vec3 dir = glm::normalize(glm::vec3(toward.x - here.x, 0, toward.z - here.z));
    SteerTowards(*self, dir);
    // Unlike `interrupt`, `tick` must be set: calling an empty std::function throws.
    hooks.tick();
  }
  // Both are cleared, since steering may have switched between them as MeleeInput was enabled or
  // disabled.
  if (MeleeInput* in = input.Get()) in->moveInput = glm::vec2(0.f);
  if (ThirdPersonController* h = hero.Get()) h->moveInput = glm::vec2(0.f);
  if (self) {
    const glm::vec3 here = self->position();
    while (leg + 1 < route.size() && GroundDistance(here, route[leg]) <= kCornerReach) ++leg;
    r.left = GroundDistance(here, target) <= arriveWithin ? GroundDistance(here, target) : remaining(here, leg);
    // Progress along the planned route, not steps taken: 20 m planned with 5 left gives 15, and
    // being pushed back past the start gives 0.
    r.walked = std::max(0.f, distance - r.left);
  }
  r.gameSeconds = e.time.time - gameStart;
  return r;
}

}  // namespace campus::app
