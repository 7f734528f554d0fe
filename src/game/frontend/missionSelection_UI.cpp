/*
 * Turns the number of opened levels kept in playerPrefz into what the player can pick: mission
 * rows beyond it are hidden, level buttons beyond it are locked. In the mission list, the row
 * selected last decides which mission the try-again button stores before mainSceneFlow reloads the
 * scene. In the level grid, a press stores the level first and then either loads the gameplay
 * scene or shows the shop. Rows and buttons count from 0, missions and levels from 1.
 */
#include "game/frontend/missionSelection_UI.h"

#include <string>

#include "game/core/links/analytics.h"
#include "game/core/missionDescriptions.h"
#include "game/core/playerPrefz.h"
#include "game/core/service_calls.h"
#include "game/core/statics_.h"
#include "game/frontend/mainSceneFlow.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

using campus::Ref;
using campus::SceneNode;

namespace {

using services::logEvent;

// Catalogue entry `i` (mission i + 1), or nullptr.
const missionDescriptions::desc* entryAt(int i) {
  // Without a catalogue in the scene this gives nullptr as well, so callers treat a missing
  // catalogue and a missing entry alike.
  missionDescriptions* catalogue = missionDescriptions::instance->Get();
  return catalogue ? catalogue->entryOf(i + 1) : nullptr;
}

}  // namespace

// --- missionSelection_UI ---------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(missionSelection_UI) {
  CAMPUS_FIELD(contentLevels);
  CAMPUS_FIELD(missionTitle);
  CAMPUS_FIELD(missionDetail);
  CAMPUS_FIELD(myCash);
  CAMPUS_FIELD(indexLevelNumb);
  CAMPUS_OP(Start1);
  CAMPUS_OP(selectionMissions);
  CAMPUS_OP(refreshCash);
  CAMPUS_OP(TryAgainButton);
}

void missionSelection_UI::Enabled() {
  logEvent("mission_selection_button");
  refreshCash();
  listRows();
  selectionMissions(0);
}

void missionSelection_UI::Start1() {
  listRows();
  selectionMissions(0);
}

void missionSelection_UI::listRows() {
  SceneNode* rows = contentLevels.Get();
  if (!rows) return;
  // Missions open in order, so one count decides for each row: with 3 opened, rows 0 to 2 stay as
  // they are and row 3 onwards is hidden.
  const int open = playerPrefz::getOpenLevels();
  for (int i = 0; i < rows->childCount(); ++i) {
    SceneNode* row = rows->GetChild(i);
    const missionDescriptions::desc* entry = entryAt(i);
    if (!entry) campus::Log::Warning("missionSelection_UI: no catalogue entry for mission " + std::to_string(i + 1));
    campus::TextLabel* label = row->childCount() > 0 ? row->GetChild(0)->GetComponent<campus::TextLabel>() : nullptr;
    // A row without a catalogue entry still gets its number, for example "4. " with no title after
    // it.
    if (label) label->SetText(std::to_string(i + 1) + ". " + (entry ? entry->title : std::string()));
    // Rows are only ever hidden here, never shown again.
    if (i >= open) row->SetActive(false);
  }
}

void missionSelection_UI::selectionMissions(int i) {
  // The index is kept without a range check, even when no entry exists; the two labels are then
  // emptied, so the previous mission's text does not linger.
  indexLevelNumb = i;
  const missionDescriptions::desc* entry = entryAt(i);
  if (campus::TextLabel* t = missionTitle.Get()) t->SetText(entry ? entry->title : std::string());
  if (campus::TextLabel* t = missionDetail.Get()) t->SetText(entry ? entry->description : std::string());
}

void missionSelection_UI::refreshCash() {
  if (campus::TextLabel* label = myCash.Get()) label->SetText(std::to_string(playerPrefz::getCash()));
}

void missionSelection_UI::TryAgainButton() {
  // Converts the row to a mission number: row 2 stores mission 3 and reports "mission_3_tryAgain".
  // With no flow in the scene, the mission is still stored and reported, but nothing reloads.
  const int mission = indexLevelNumb + 1;
  // Stored before the reload, so the reloaded markers offer it.
  playerPrefz::setCurrentLevel(1, mission);
  // Reload the scene for another attempt.
  if (mainSceneFlow* flow = mainSceneFlow::instance->Get()) flow->restartGameButton_MissionTryAgain();
  // Report the retry.
  logEvent("mission_" + std::to_string(mission) + "_tryAgain");
}

// --- levelSelection --------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(levelSelection) {
  CAMPUS_FIELD(loadingPanel);
  CAMPUS_FIELD(levelsParent);
  CAMPUS_FIELD(listShop);
  CAMPUS_FIELD(buttonSound);
  CAMPUS_FIELD(lock2d);
  CAMPUS_FIELD(MODE_LEVELS);
  CAMPUS_OP(levelPlay);
  CAMPUS_OP(realPlay);
  CAMPUS_OP(shopButton);
  CAMPUS_OP(back);
  CAMPUS_OP(playButtonSound);
}

void levelSelection::Started() {
  campus::SetActive(loadingPanel, false);
  SceneNode* buttons = levelsParent.Get();
  if (!buttons) return;
  // Same rule as in the mission list, but locked buttons stay visible: with 2 opened levels,
  // buttons 0 and 1 can be pressed and button 2 onwards cannot.
  const int open = playerPrefz::getOpenLevels();
  for (int i = 0; i < buttons->childCount(); ++i) {
    SceneNode* button = buttons->GetChild(i);
    auto* press = button->GetComponent<campus::ButtonWidget>();
    if (i < open) {
      if (press) press->interactable = true;
      continue;
    }
    if (press) press->interactable = false;
    // Child 0 is hidden only when there is a lock picture to take its place; without one, the
    // button keeps its look and merely cannot be pressed.
    if (campus::SpriteAsset* lock = lock2d.Get()) {
      if (auto* image = button->GetComponent<campus::ImageWidget>()) image->sprite = Ref<campus::SpriteAsset>(lock);
      if (button->childCount() > 0) button->GetChild(0)->SetActive(false);
    }
  }
}

// Here `i` is the level number itself, not a button index. Level 3 goes to realPlay and level 4 to
// the shop; the choice is stored in both cases.
void levelSelection::levelPlay(int i) {
  playerPrefz::setCurrentLevel(MODE_LEVELS, i);
  if (i < firstShopLevel) realPlay();
  else shopButton();
}

void levelSelection::realPlay() {
  campus::engine().LoadScene(statics_::scene_number_gamePlay);
  campus::SetActive(loadingPanel, true);
}

void levelSelection::shopButton() {
  campus::SetActive(listShop, true);
}

void levelSelection::back() {
  campus::Engine& e = campus::engine();
  const int previous = e.activeSceneIndex() - 1;
  // On build index 0 the previous index would be -1. Leaving here, before the loading panel is
  // shown, keeps that panel from covering a screen that is not going to change.
  if (previous < 0) {
    campus::Log::Warning("levelSelection: no scene before build index " + std::to_string(e.activeSceneIndex()));
    return;
  }
  campus::SetActive(loadingPanel, true);
  e.LoadScene(previous);
}

void levelSelection::playButtonSound() {
  if (!statics_::sound) return;
  if (campus::SoundEmitter* click = buttonSound.Get()) click->Play();
}
