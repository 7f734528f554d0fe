/*
 * Turns the state of a running race into a RaceReading and the reading into lines of text.
 * ReadRace asks for a car race first and a foot race second, so a car race wins when both are on.
 * A reading holds raw pointers into the scene and describes the moment it was taken, so take a new
 * one after frames have run. DescribeRace, with Ordinal and Compass, only formats a reading and
 * looks nothing up in the engine.
 */
#include "app/lib/race_play.h"

#include <cmath>
#include <cstdio>

#include "game/races/humanRaceController.h"
#include "game/races/raceRank.h"
#include "platform/engine/engine.h"
#include "platform/packages/third_person.h"
#include "platform/packages/vehicle.h"
#include "platform/world/navigation.h"

namespace campus::app {

namespace {

// The format must hold exactly one conversion for a double; text beyond 47 characters is cut off.
std::string Fixed(const char* format, double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}


std::optional<RaceReading> ReadCarRace(Engine& e) {
  for (raceRank* rank : e.FindObjectsOfType<raceRank>()) {
    // Entry 0 of raceAc is read as the player throughout, so a ranking without entries cannot be
    // used.
    if (!rank->isActiveAndEnabled() || rank->raceAc.empty()) continue;
    const SceneNode* racer = rank->raceAc[0].trans.Get();
    if (!racer || !racer->activeInHierarchy()) continue;
    RaceReading r;
    r.kind = RaceReading::Kind::Car;
    r.racers = rank->racers();
    // A rank of zero or less counts as first place.
    r.place = rank->rankUpdMain > 0 ? rank->rankUpdMain : 1;
    r.checkpoints = rank->node()->childCount();
    // The stored number is a 0-based child index: 0 is reported as checkpoint 1, while GetChild
    // takes it unchanged.
    r.checkpoint = rank->raceAc[0].nextCheckpointNumber + 1;
    r.next = rank->node()->GetChild(rank->raceAc[0].nextCheckpointNumber);
    r.racer = racer;
    r.car = racer->GetComponent<VehicleController>();
    r.speed = r.car ? std::abs(r.car->speed) : 0.f;
    r.finished = rank->resultsPanel && rank->resultsPanel->activeInHierarchy();
    int ahead = 0;
    // Each comparison adds 0 or 1, giving the number of rivals with a strictly higher score; ties
    // do not count as ahead.
    for (std::size_t i = 1; i < rank->raceAc.size(); ++i) ahead += rank->raceAc[i].score > rank->raceAc[0].score;
    r.rival = "Checkpoints passed: " + std::to_string(rank->raceAc[0].score) + (ahead ? "; " + std::to_string(ahead) + " of the others have passed more." : ".");
    return r;
  }
  return std::nullopt;
}

std::optional<RaceReading> ReadFootRace(Engine& e) {
  humanRaceController* race = humanRaceController::instance->Get();
  if (!race || !race->isActiveAndEnabled()) return std::nullopt;
  const SceneNode* points = race->PlayerPoints.Get();
  const int total = humanRaceController::checkpointsToFinish;
  // The race runs from the start (the first checkpoint shown) to the fifth pass.
  if (race->playerScore < 0 || race->playerScore >= total || !points) return std::nullopt;
  SceneNode* player = nullptr;
  for (ThirdPersonController* hero : e.FindObjectsOfType<ThirdPersonController>())
    if (hero->node()->CompareTag("Player")) player = hero->node();
  RaceReading r;
  r.kind = RaceReading::Kind::Foot;
  r.racers = 2;
  r.checkpoints = total;
  // With two passes made, the next checkpoint is number 3, which is child 2.
  r.checkpoint = race->playerScore + 1;
  r.next = points->GetChild(race->playerScore);
  r.racer = player;
  if (auto* hero = player ? player->GetComponent<ThirdPersonController>() : nullptr) {
    const bool moving = std::hypot(hero->moveInput.x, hero->moveInput.y) > 0.01f;
    // The controller's set walking or sprinting speed, not a measured one: a hero pushing against
    // a wall still reads as moving.
    r.speed = moving ? (hero->isSprinting ? hero->sprintSpeed : hero->walkSpeed) : 0.f;
  }
  // Who is ahead: the share of the course each has covered.
  const int waypoints = race->waypointCount();
  // A rival at waypoint 3 of 12 has a share of 0.25. Without waypoints the share is 0, which
  // avoids a division by zero.
  const float rivalShare = race->reachedSecond ? 1.f : waypoints > 0 ? static_cast<float>(race->indexP) / waypoints : 0.f;
  const float playerShare = static_cast<float>(race->playerScore) / total;
  // A tie leaves the player first.
  r.place = rivalShare > playerShare ? 2 : 1;
  const SceneNode* rival = race->rival.Get();
  const NavAgent* agent = race->rivalNAgent.Get();
  std::string name = rival ? rival->name : "The rival";
  if (race->reachedSecond)
    r.rival = name + " has finished her lap.";
  else
    r.rival = name + " is " + std::to_string(static_cast<int>(std::lround(rivalShare * 100))) + "% round her lap" +
              (agent ? ", running at " + Fixed("%.1f", agent->speed) + " m/s." : ".");
  return r;
}

}  // namespace

std::optional<RaceReading> ReadRace(Engine& e) {
  if (auto car = ReadCarRace(e)) return car;
  return ReadFootRace(e);
}

std::string Ordinal(int n) {
  const int tens = n % 100;
  const char* suffix = "th";
  // 11, 12 and 13 keep "th", also in 111; 21 becomes "21st" and 102 "102nd".
  if (tens < 11 || tens > 13) {
    if (n % 10 == 1) suffix = "st";
    else if (n % 10 == 2) suffix = "nd";
    else if (n % 10 == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

std::string Compass(const glm::vec3& from, const glm::vec3& to) {
  const float dx = to.x - from.x, dz = to.z - from.z;
  if (std::hypot(dx, dz) < 0.5f) return "here";
  static const char* const names[] = {"north", "north-east", "east", "south-east",
                                      "south", "south-west", "west", "north-west"};
  // Bearing clockwise from north (x east, z north).
  const double bearing = std::atan2(dx, dz);
  // Rounds to the nearest eighth of a turn. For dx = dz = -1 the bearing is -135 degrees, so the
  // sector is -3, and the next step wraps it to 5, south-west.
  int sector = static_cast<int>(std::lround(bearing / (M_PI / 4)));
  sector = ((sector % 8) + 8) % 8;
  return names[sector];
}

std::vector<std::string> DescribeRace(const RaceReading& r) {
  std::vector<std::string> lines;
  const char* what = r.kind == RaceReading::Kind::Car ? "Car race" : "Foot race";
  lines.push_back(std::string(what) + ": you are " + Ordinal(r.place) + " of " + std::to_string(r.racers) + ".");
  // A finished race, or one whose racer or checkpoint is not known, gets no checkpoint line.
  if (r.next && r.racer && !r.finished) {
    const glm::vec3 at = r.next->position();
    const glm::vec3 here = r.racer->position();
    lines.push_back("Next checkpoint: " + std::to_string(r.checkpoint) + " of " + std::to_string(r.checkpoints) + ", " +
                    Fixed("%.0f m", GroundDistance(here, at)) + " " + Compass(here, at) + " (" + r.next->name + ").");
  }
  if (r.kind == RaceReading::Kind::Car)
    lines.push_back("Speed: " + Fixed("%.0f km/h", r.speed * 3.6) + ".");
  else
    lines.push_back("Speed: " + Fixed("%.1f m/s", r.speed) + ".");
  if (!r.rival.empty()) lines.push_back(r.rival);
  return lines;
}

}  // namespace campus::app
