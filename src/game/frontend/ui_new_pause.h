#pragma once
// ui_new_pause: the content of the gameplay pause panel. Shows the player's cash, switches the
// pause menu's sub-panels, points a finger at the inventory button until it has been pressed once
// in the lifetime of the install, and leads back to the main menu.

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ui.h"

/// The pause menu (the HUD opens and closes the panel it sits on).
class ui_new_pause : public campus::Component {
  CAMPUS_TYPE(ui_new_pause, campus::Component)

 public:
  /// Value stored under the hint key once the inventory button was pressed.
  static constexpr int hintSeen = 10;

  /// Parent of the sub-panels; each child is one sub-panel.
  campus::Ref<campus::SceneNode> Panels;
  /// Backdrop hidden whenever the menu opens.
  campus::Ref<campus::SceneNode> bg;
  campus::Ref<campus::TextLabel> myCash;
  /// Pointing-finger hint on the inventory button.
  campus::Ref<campus::SceneNode> fingerObject;

  void Created() override;
  void Enabled() override;

  void refreshCash();
  void inventoryButton();
  /// Shows only sub-panel `i` (and the Panels node).
  void panelShow(int i);
  void panelHideAll();
  /// Opens the HUD's go-to-main-menu confirmation.
  void MainMenuButton();
  /// Returns to the main menu at once (failure screens).
  void MainMenuButton_FAILED();
  /// The store key of the hint: this component's text form ("NODE (ui_new_pause)") + "firstTym".
  std::string hintKey() const;
};
