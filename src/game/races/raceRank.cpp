#include "game/races/raceRank.h"

#include <string>

#include "game/core/links/scene_flow.h"
#include "game/races/carRaceMissionFlowScript.h"
#include "platform/engine/log.h"

using campus::Ref;
using campus::SceneNode;

CAMPUS_DEFINE_RECORD(RacingActors) {
  CAMPUS_FIELD(trans);
  CAMPUS_FIELD(score);
  CAMPUS_FIELD(nextCheckpointNumber);
  CAMPUS_FIELD(localSpacePos);
  CAMPUS_FIELD(Position);
}

CAMPUS_DEFINE_TYPE(raceRank) {
  CAMPUS_FIELD(raceAc);
  CAMPUS_FIELD(finshLineIndex);
  CAMPUS_FIELD(maxScore);
  CAMPUS_FIELD(rankUpdMain);
  CAMPUS_FIELD(playerWin);
  CAMPUS_FIELD(rankT);
  CAMPUS_FIELD(LapText);
  CAMPUS_FIELD(resultsPanel);
  CAMPUS_FIELD(winG);
  CAMPUS_FIELD(loseG);
  CAMPUS_OP(getCurrentPlayerRank);
  CAMPUS_OP(ResultUI);
  CAMPUS_OP(continueButton);
}

void raceRank::Frame() {
  rankUpdMain = getCurrentPlayerRank();
  if (campus::TextLabel* label = rankT.Get()) label->text = std::to_string(rankUpdMain);
}

int raceRank::getCurrentPlayerRank() {
  // Racers at the running maximum are the leaders; the maximum rises during the pass, so an
  // earlier racer overtaken in score drops out only in the next frame's pass.
  for (RacingActors& racer : raceAc) {
    if (racer.score >= maxScore) {
      maxScore = racer.score;
      racer.Position = atLeadingScore;
    } else {
      racer.Position = belowLeadingScore;
    }
  }
  // The leaders' positions as the player sees them: z is how far in front of the player's facing.
  const SceneNode* player = raceAc.empty() ? nullptr : raceAc[0].trans.Get();
  for (RacingActors& racer : raceAc) {
    const SceneNode* node = racer.trans.Get();
    if (racer.Position == atLeadingScore && player && node)
      racer.localSpacePos = player->InverseTransformPoint(node->position());
  }
  if (raceAc.size() < 2) return 1;
  const RacingActors& me = raceAc[0];
  if (me.Position == belowLeadingScore) return racers();
  // Leaders strictly in front of the player are ahead; level or behind never count.
  int place = 1;
  for (std::size_t j = 1; j < raceAc.size(); ++j)
    if (raceAc[j].Position == atLeadingScore && raceAc[j].localSpacePos.z > me.localSpacePos.z) ++place;
  return place;
}

void raceRank::checkActor(campus::NodeTransform* trans, int checkNumber) {
  if (!trans) return;
  const int checkpoints = node()->childCount();
  // Every entry naming this node counts (a racer listed twice is counted twice). Indices, not
  // references: a finish decision may call back into the scene.
  for (std::size_t i = 0; i < raceAc.size(); ++i) {
    if (raceAc[i].trans.Get() != trans) continue;
    // Only the checkpoint the racer must pass next counts.
    if (raceAc[i].nextCheckpointNumber != checkNumber) continue;
    raceAc[i].nextCheckpointNumber = checkNumber + 1 >= checkpoints ? 0 : checkNumber + 1;
    ++raceAc[i].score;
    const int score = raceAc[i].score;
    if (score > finshLineIndex) checkFinish(trans, i == 0);
    if (score > 2 * finshLineIndex) checkFinish2(trans, i == 0);
  }
}

// GCC 12 at -O2 and above reports an impossible overlap in the inlined string copy below (GCC
// bug 105329); silenced for this function only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
void raceRank::checkFinish(campus::NodeTransform*, bool player) {
  // The place of the last frame decides; any later pass beyond the finish decides again.
  if (rankUpdMain == 1) {
    playerWin = true;
  } else {
    campus::Log::Info("lose");
    playerWin = false;
  }
  ResultUI();
  if (player) {
    if (campus::TextLabel* lap = LapText.Get()) lap->text = "2";
    campus::Log::Info("race is finished");
  }
}
#pragma GCC diagnostic pop

void raceRank::checkFinish2(campus::NodeTransform*, bool player) {
  if (player) campus::Log::Info("race is finished");
}

void raceRank::ResultUI() {
  if (SceneNode* win = winG.Get()) win->SetActive(playerWin);
  if (SceneNode* lose = loseG.Get()) lose->SetActive(!playerWin);
  if (SceneNode* panel = resultsPanel.Get()) panel->SetActive(true);
}

void raceRank::continueButton() {
  if (playerWin) {
    if (carRaceMissionFlowScript* flow = carRaceMissionFlowScript::instance->Get()) flow->continueWin();
  } else if (sceneFlowLink* flow = coreLink<sceneFlowLink>::Find()) {
    flow->restartGameButton();
  }
}

// --- raceTriggersRank --------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(raceTriggersRank) {
  CAMPUS_FIELD(mainR);
  CAMPUS_FIELD(childNumber);
}

void raceTriggersRank::Started() {
  SceneNode* parent = node()->parent();
  mainR = Ref<raceRank>(parent ? parent->GetComponent<raceRank>() : nullptr);
  if (!mainR) campus::Log::Error("cannot find raceRank component");
  childNumber = node()->GetSiblingIndex();
}

void raceTriggersRank::TriggerEntered(campus::Collider& other) {
  if (raceRank* rank = mainR.Get()) rank->checkActor(other.node(), childNumber);
}

// --- raceCode ----------------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(raceCode) {
  CAMPUS_FIELD(parentCheckPoints);
  CAMPUS_FIELD(CylinderCheck);
  CAMPUS_FIELD(index);
  CAMPUS_OP(setCheckPoint);
  CAMPUS_OP(nextCheckPoint);
}

void raceCode::Started() { setCheckPoint(); }

void raceCode::setCheckPoint() {
  const SceneNode* points = parentCheckPoints.Get();
  SceneNode* marker = CylinderCheck.Get();
  if (!points || !marker) return;
  if (const SceneNode* spot = points->GetChild(index)) marker->SetPosition(spot->position());
}

void raceCode::nextCheckPoint() {
  const SceneNode* points = parentCheckPoints.Get();
  const int count = points ? points->childCount() : 0;
  ++index;
  if (index >= count) index = 0;
  setCheckPoint();
}
