#include "platform/world/navigation.h"

#include <cmath>
#include <memory>

#include <glm/geometric.hpp>

namespace campus {

CAMPUS_DEFINE_TYPE(NavAgent) {
  CAMPUS_FIELD(speed);
  CAMPUS_FIELD(isStopped);
  CAMPUS_FIELD(stoppingDistance);
  CAMPUS_FIELD(updateRotation);
  CAMPUS_OP(ResetPath);
}

namespace {
[[maybe_unused]] const bool registered = [] {
  Engine::RegisterSystemType([] { return std::make_unique<NavigationSystem>(); });
  return true;
}();
}  // namespace

NavigationSystem* NavigationSystem::Current() {
  return Engine::HasCurrent() ? Engine::Current().GetSystem<NavigationSystem>() : nullptr;
}

void NavigationSystem::FixedStep(float dt) {
  agents_.ForEach([dt](NavAgent& a) {
    if (a.isActiveAndEnabled()) a.Step(dt);
  });
}

void NavAgent::Enabled() {
  if (NavigationSystem* s = NavigationSystem::Current()) s->Register(*this);
}

void NavAgent::Disabled() { velocity_ = glm::vec3(0.f); }

bool NavAgent::SetDestination(const glm::vec3& target) {
  destination_ = target;
  hasPath_ = true;
  return true;
}

glm::vec3 NavAgent::destination() const {
  if (hasPath_) return destination_;
  return node() ? node()->position() : glm::vec3(0.f);
}

float NavAgent::remainingDistance() const {
  if (!hasPath_ || !node()) return 0;
  return glm::distance(node()->position(), destination_);
}

void NavAgent::ResetPath() {
  hasPath_ = false;
  velocity_ = glm::vec3(0.f);
}

bool NavAgent::Warp(const glm::vec3& position) {
  if (!node()) return false;
  node()->SetPosition(position);
  ResetPath();
  return true;
}

void NavAgent::Step(float dt) {
  velocity_ = glm::vec3(0.f);
  if (!hasPath_ || isStopped || speed <= 0 || dt <= 0) return;
  SceneNode& n = *node();
  const glm::vec3 from = n.position();
  const glm::vec3 toGo = destination_ - from;
  const float distance = glm::length(toGo);
  const float travel = std::min(speed * dt, distance - stoppingDistance);
  if (travel <= 0) return;
  const glm::vec3 dir = toGo / distance;
  n.SetPosition(from + dir * travel);
  velocity_ = dir * (travel / dt);
  if (updateRotation && (std::fabs(dir.x) > 1e-6f || std::fabs(dir.z) > 1e-6f))
    n.LookAt(n.position() + glm::vec3(dir.x, 0.f, dir.z));
}

}  // namespace campus
