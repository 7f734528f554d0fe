/*
 * Runs a foot race between the player and a rival that a NavAgent steers around the waypoints
 * under parentPoints. firstStep records the rival's place and walks it in; secondStep sets it
 * running and brings up the player's first checkpoint. From then on Frame sends the rival from
 * waypoint to waypoint, while each circulatePlayer call counts one checkpoint and finally settles
 * the result. init_start resets both sides and belongs before secondStep, which raises the count
 * from -1 to 0.
 */
#include "game/races/humanRaceController.h"

#include <glm/geometric.hpp>

#include "game/core/gameController.h"
#include "platform/engine/log.h"

using campus::Ref;
using campus::SceneNode;

CAMPUS_DEFINE_TYPE(humanRaceController) {
  CAMPUS_FIELD(rival);
  CAMPUS_FIELD(rivalNAgent);
  CAMPUS_FIELD(dest1);
  CAMPUS_FIELD(parentPoints);
  CAMPUS_FIELD(indexP);
  CAMPUS_FIELD(playerScore);
  CAMPUS_FIELD(PlayerPoints);
  CAMPUS_FIELD(InitiPosRival);
  CAMPUS_FIELD(InitiRotRival);
  CAMPUS_FIELD(phliBar);
  CAMPUS_FIELD(reachedSecond);
  CAMPUS_OP(firstStep);
  CAMPUS_OP(stopfs);
  CAMPUS_OP(secondStep);
  CAMPUS_OP(circulate);
  CAMPUS_OP(circ2);
  CAMPUS_OP(circulatePlayer);
  CAMPUS_OP(init_start);
  CAMPUS_OP(init_end);
}

namespace {
const bool linked = (coreLink<footRaceLink>::Provide([]() -> footRaceLink* { return humanRaceController::instance->Get(); }), true);
}  // namespace

void humanRaceController::Created() { instance = Ref<humanRaceController>(this); }

void humanRaceController::Started() {
  SceneNode* runner = rival.Get();
  rivalNAgent = Ref<campus::NavAgent>(runner ? runner->GetComponent<campus::NavAgent>() : nullptr);
  if (runner && !rivalNAgent) campus::Log::Warning("humanRaceController " + node()->Path() + ": the rival has no NavAgent");
}

campus::AnimatorHandle* humanRaceController::rivalAnimator() const {
  SceneNode* runner = rival.Get();
  return runner ? runner->GetComponent<campus::AnimatorHandle>() : nullptr;
}

int humanRaceController::waypointCount() const {
  const SceneNode* points = parentPoints.Get();
  return points ? points->childCount() : 0;
}

void humanRaceController::Frame() {
  // Runs whether or not a race is on: a rival standing at its waypoint moves on even before.
  const SceneNode* runner = rival.Get();
  const SceneNode* points = parentPoints.Get();
  const SceneNode* target = points ? points->GetChild(indexP) : nullptr;
  // circ2 moves indexP on, so the next frame measures the distance to the following waypoint; at
  // most one waypoint is passed per frame.
  if (runner && target && glm::distance(runner->position(), target->position()) < waypointReach) circ2();
}

void humanRaceController::firstStep() {
  SceneNode* runner = rival.Get();
  if (runner) {
    InitiPosRival = runner->position();
    InitiRotRival = runner->eulerAngles();
    // Tells init_start that a place has been recorded. Without the flag, a reset before the first
    // intro would move the rival to a position that was never taken from it.
    phliBar = true;
  }
  campus::NavAgent* agent = rivalNAgent.Get();
  if (agent && agent->isStopped) agent->isStopped = false;
  if (campus::AnimatorHandle* anim = rivalAnimator()) {
    anim->SetInteger(stateParam, walking);
    anim->Play("walk");
  }
  if (agent && dest1) agent->SetDestination(dest1->position());
  InvokeLater("stopfs", introWalk);
}

void humanRaceController::stopfs() {
  if (campus::AnimatorHandle* anim = rivalAnimator()) anim->SetInteger(stateParam, standing);
}

void humanRaceController::secondStep() {
  if (campus::AnimatorHandle* anim = rivalAnimator()) {
    anim->Play("run");
    anim->SetInteger(stateParam, running);
  }
  circulate();
  circulatePlayer();
}

void humanRaceController::circulate() {
  campus::NavAgent* agent = rivalNAgent.Get();
  if (!agent) return;
  const SceneNode* points = parentPoints.Get();
  if (const SceneNode* target = points ? points->GetChild(indexP) : nullptr) agent->SetDestination(target->position());
  // Every call makes the rival faster: after init_start, secondStep and three waypoints it runs at
  // startSpeed plus four times speedStep.
  agent->speed += speedStep;
}

void humanRaceController::circ2() {
  ++indexP;
  // With five waypoints, reaching index 4 makes indexP 5, which wraps to 0 and marks the rival's
  // round as complete.
  if (indexP >= waypointCount()) {
    indexP = 0;
    reachedSecond = true;
  }
  circulate();
}

void humanRaceController::circulatePlayer() {
  ++playerScore;
  if (SceneNode* points = PlayerPoints.Get()) {
    for (int i = 0; i < points->childCount(); ++i) points->GetChild(i)->SetActive(i == playerScore);
  }
  // The exact comparison reports the result once, on the call that reaches the number. The rival
  // completing its round does not end the race by itself; reachedSecond is only looked at here.
  if (playerScore != checkpointsToFinish) return;
  campus::Log::Info("called win");
  if (gameController* level = gameController::instance->Get()) {
    if (reachedSecond)
      level->LevelFailed_openWorld();
    else
      level->LevelPassed_openWorld();
  }
  init_end();
}

void humanRaceController::init_end() {
  if (campus::AnimatorHandle* anim = rivalAnimator()) anim->SetInteger(stateParam, standing);
  // The agent stays stopped until firstStep releases it for the next race.
  if (campus::NavAgent* agent = rivalNAgent.Get()) agent->isStopped = true;
}

void humanRaceController::init_start() {
  indexP = 0;
  playerScore = -1;
  reachedSecond = false;
  if (campus::NavAgent* agent = rivalNAgent.Get()) agent->speed = startSpeed;
  if (SceneNode* runner = rival.Get(); runner && phliBar) {
    runner->SetPosition(InitiPosRival);
    runner->SetEulerAngles(InitiRotRival);
  }
}
