#include "game/missions/mission_select.h"

#include <string>

#include "game/core/gameController.h"
#include "game/core/gameUIController.h"
#include "game/core/level_completer.h"
#include "game/core/links/ads.h"
#include "game/core/links/analytics.h"
#include "game/core/links/dialogue.h"
#include "game/core/links/mission_markers.h"
#include "game/core/missionDescriptions.h"
#include "game/core/playerPrefz.h"
#include "game/core/service_calls.h"
#include "game/missions/feedback.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/packages/minimap.h"
#include "platform/world/rendering.h"

using campus::Ref;
using campus::SceneNode;

namespace {

const bool linked = [] {
  coreLink<missionMarkersLink>::Provide([]() -> missionMarkersLink* { return missionSelect::instance->Get(); });
  return true;
}();


// The map icon a marker node carries (on itself or below it).
campus::MapIcon* iconOn(const Ref<SceneNode>& node) {
  SceneNode* n = node.Get();
  if (!n) return nullptr;
  if (auto* icon = n->GetComponent<campus::MapIcon>()) return icon;
  return n->GetComponentInChildren<campus::MapIcon>(true);
}

int currentMission() { return playerPrefz::getCurrentLevel(1); }

}  // namespace

CAMPUS_DEFINE_TYPE(missionSelect) {
  CAMPUS_FIELD(missionCanvas);
  CAMPUS_FIELD(missionFailedCanvas);
  CAMPUS_FIELD(pausebtn);
  CAMPUS_FIELD(miniMap);
  CAMPUS_FIELD(missionDetail);
  CAMPUS_FIELD(missionReward);
  CAMPUS_FIELD(markerUGMAP);
  CAMPUS_FIELD(currentTrig);
  CAMPUS_OP(armCurrentMarker);
  CAMPUS_OP(rearmMarkers);
  CAMPUS_OP(Triggered);
  CAMPUS_OP(Untriggered);
  CAMPUS_OP(missionYesButton);
  CAMPUS_OP(missionNoButton);
  CAMPUS_OP(Mission_Direct_Play);
  CAMPUS_OP(missionFailed_f);
  CAMPUS_OP(afterObjective);
}

void missionSelect::Created() {
  if (instance->Get()) return;
  instance = Ref<missionSelect>(this);
}

void missionSelect::Started() { armCurrentMarker(); }

void missionSelect::rearmMarkers() { armCurrentMarker(); }

SceneNode* missionSelect::currentMarker() const {
  const int n = currentMission();
  if (n < 1 || n > node()->childCount()) return nullptr;
  return node()->GetChild(n - 1);
}

void missionSelect::armCurrentMarker() {
  // No mission runs now.
  currentlyInMission = false;
  // Only the current mission's marker stays on: invisible, with its icon and particles.
  const int n = currentMission();
  std::vector<Ref<SceneNode>> markers;
  for (const auto& child : node()->children()) markers.emplace_back(child.get());
  for (std::size_t i = 0; i < markers.size(); ++i) {
    SceneNode* marker = markers[i].Get();
    if (!marker) continue;
    if (static_cast<int>(i) + 1 != n) {
      marker->SetActive(false);
      continue;
    }
    marker->SetActive(true);
    if (auto* mesh = marker->GetComponent<campus::MeshRenderer>()) mesh->SetEnabled(false);
    if (SceneNode* map = markerUGMAP.Get()) map->SetPosition(marker->position());
    if (campus::MapIcon* icon = iconOn(markerUGMAP)) icon->Show();
    if (particlesManager* particles = particlesManager::instance->Get()) particles->setB_MISSION_Particles(marker);
  }
}

void missionSelect::Triggered(SceneNode* trig) {
  // Only the current mission's marker offers anything.
  SceneNode* marker = currentMarker();
  if (!trig || trig != marker) return;
  // Remember the marker, to switch it off on accepting.
  currentTrig = Ref<SceneNode>(trig);
  // Title and reward from the catalogue; a mission the catalogue lacks shows empty texts.
  const int n = currentMission();
  const missionDescriptions::desc* entry = nullptr;
  if (missionDescriptions* catalogue = missionDescriptions::instance->Get()) entry = catalogue->entryOf(n);
  if (!entry) campus::Log::Warning("missionSelect: no catalogue entry for mission " + std::to_string(n));
  if (auto* t = missionDetail.Get()) t->SetText(entry ? entry->title : std::string());
  if (auto* t = missionReward.Get()) t->SetText(entry ? std::to_string(entry->reward) : std::string());
  // The offer panel opens.
  campus::SetActive(missionCanvas, true);
  // The next ending will be accepted.
  if (gameController* level = gameController::instance->Get()) level->all_static_zero();
}

void missionSelect::Untriggered(SceneNode* trig) {
  if (trig && trig == currentMarker()) campus::SetActive(missionCanvas, false);
}

void missionSelect::missionYesButton(bool vale) {
  // The mission runs from now on.
  currentlyInMission = true;
  // The offer panel and the marker go.
  campus::SetActive(missionCanvas, false);
  campus::SetActive(currentTrig, false);
  // So do the marker's map icon and particles.
  if (campus::MapIcon* icon = iconOn(markerUGMAP)) icon->Hide();
  if (particlesManager* particles = particlesManager::instance->Get()) particles->disableB_MISSION_Particles();
  // The mission's opening conversation.
  if (conversationLink* dialogue = coreLink<conversationLink>::Find()) dialogue->startDialouges();
  // The mission's stages start.
  afterObjective();
  // Report the accepted offer.
  services::logEvent("mission_" + std::to_string(currentMission()) + "_accept_yes");
  // An accepted offer from the panel (not a direct start) shows an interstitial ad.
  if (vale) services::interstitial(acceptPlacement);
}

void missionSelect::missionNoButton() {
  services::logEvent("mission_" + std::to_string(currentMission()) + "_accept_no");
}

void missionSelect::Mission_Direct_Play(int levelNumber) {
  // Remember the mission played before this one.
  campus::Store().SetInt(progressKeys::oldLevel, currentMission());
  // Only the current mission's marker takes the offer.
  SceneNode* marker = levelNumber >= 1 && levelNumber <= node()->childCount() ? node()->GetChild(levelNumber - 1) : nullptr;
  Triggered(marker);
  // Accept it at once, without an ad.
  missionYesButton(false);
}

void missionSelect::missionFailed_f() {
  campus::SetActive(miniMap, false);
  campus::SetActive(missionFailedCanvas, true);
  if (gameUIController* hud = gameUIController::instance->Get()) hud->hideControls();
  campus::SetActive(pausebtn, false);
  services::hideBanner();
}

void missionSelect::afterObjective() {
  if (level_completer_multi* completer = level_completer_multi::instance->Get()) completer->Start1();
}
