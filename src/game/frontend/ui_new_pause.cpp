/*
 * Drives the pause menu's sub-panels, cash label and one-time hint. Creation switches the
 * sub-panels off, and each time the component is enabled the cash is read again and the store
 * decides whether the finger shows. The two ways to the main menu differ in their target: one goes
 * through the HUD, the other straight to mainSceneFlow, which reloads the scene.
 */
#include "game/frontend/ui_new_pause.h"

#include <vector>

#include "game/core/gameUIController.h"
#include "game/core/playerPrefz.h"
#include "game/frontend/mainSceneFlow.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

using campus::Ref;
using campus::SceneNode;

CAMPUS_DEFINE_TYPE(ui_new_pause) {
  CAMPUS_FIELD(Panels);
  CAMPUS_FIELD(bg);
  CAMPUS_FIELD(myCash);
  CAMPUS_FIELD(fingerObject);
  CAMPUS_OP(refreshCash);
  CAMPUS_OP(inventoryButton);
  CAMPUS_OP(panelShow);
  CAMPUS_OP(panelHideAll);
  CAMPUS_OP(MainMenuButton);
  CAMPUS_OP(MainMenuButton_FAILED);
  CAMPUS_OP(hintKey);
}

// The key is built from the node's name, so renaming the node brings the hint back, and two menus
// on nodes of the same name share one hint state.
std::string ui_new_pause::hintKey() const {
  return node()->name + " (ui_new_pause)" + progressKeys::firstTimeSuffix;
}

void ui_new_pause::Created() { panelHideAll(); }

void ui_new_pause::Enabled() {
  // The pause panel opens on the inventory: no backdrop, the cash shown afresh, no hint yet.
  campus::SetActive(bg, false);
  refreshCash();
  campus::SetActive(fingerObject, false);
  // The hint stays until the inventory button has been pressed once.
  if (!campus::Store().HasKey(hintKey())) campus::SetActive(fingerObject, true);
}

void ui_new_pause::refreshCash() {
  if (campus::TextLabel* label = myCash.Get()) label->SetText(std::to_string(playerPrefz::getCash()));
}

void ui_new_pause::inventoryButton() {
  campus::SetActive(fingerObject, false);
  // Enabled only tests whether the key exists, so writing it is what ends the hint; the number
  // stored plays no part in that test.
  campus::Store().SetInt(hintKey(), hintSeen);
}

void ui_new_pause::panelShow(int i) {
  panelHideAll();
  SceneNode* panels = Panels.Get();
  if (!panels) return;
  // An index outside the children only logs a warning. Panels is still switched on below, with its
  // sub-panels off after panelHideAll.
  if (i >= 0 && i < panels->childCount()) {
    panels->GetChild(i)->SetActive(true);
  } else {
    campus::Log::Warning("ui_new_pause: " + panels->Path() + " has no sub-panel " + std::to_string(i));
  }
  panels->SetActive(true);
}

void ui_new_pause::panelHideAll() {
  SceneNode* panels = Panels.Get();
  if (!panels) return;
  // The children are gathered first, so the loop that switches them off does not walk the live
  // child list while handlers triggered by the switch could alter it.
  std::vector<Ref<SceneNode>> children;
  for (const auto& child : panels->children()) children.emplace_back(child.get());
  for (const Ref<SceneNode>& child : children) campus::SetActive(child, false);
  panels->SetActive(false);
}

void ui_new_pause::MainMenuButton() {
  if (gameUIController* hud = gameUIController::instance->Get()) hud->mainMenuButton();
}

void ui_new_pause::MainMenuButton_FAILED() {
  if (mainSceneFlow* flow = mainSceneFlow::instance->Get()) flow->mainMenuButton();
}
