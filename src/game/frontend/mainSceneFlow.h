#pragma once
// mainSceneFlow: the main scene holds both the main menu and the open world; this decides on each
// load which of the two content groups is on, switches from the menu to the world in place, and
// is the only place that reloads the scene (restart, back to the menu, retry a mission, back to
// the loading screen). Every reload passes through the loading panel and an engine clean-up; two
// class-level flags of statics_ carry the choice across it.

#include <vector>

#include "game/core/links/scene_flow.h"
#include "game/core/things.h"
#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene_event.h"
#include "platform/engine/statics.h"

/// The flow of the loaded main scene (the one created last is `instance`).
class mainSceneFlow : public campus::Component, public sceneFlowLink, public loadingPanelLink {
  CAMPUS_TYPE(mainSceneFlow, campus::Component)

 public:
  /// Build index of the loading screen.
  static constexpr int loadingSceneIndex = 0;
  /// Game seconds after creation at which the loading panel is hidden.
  static constexpr double panelHideDelay = 1.0;

  static inline campus::Static<campus::Ref<mainSceneFlow>> instance{};

  /// Applies the stored character choice to the player: its named operation "ActiveCutome" is
  /// called when the world is shown (a Gameplay_Cus_Player).
  campus::Ref<campus::Component> Cutome_Player;
  /// World geometry, switched on at creation.
  campus::Ref<campus::SceneNode> environment;
  /// The loading panel; when not set, child 0 of this node (remembered on first use).
  campus::Ref<campus::SceneNode> lp;
  things S_MAINMENU;
  things S_GAMEPLAY;

  void Created() override;
  void Started() override;

  /// Opens the menu or the world, as the flags say.
  void startProcedure();
  /// Shows (true) or hides (false) the loading panel.
  void closeLoadingPanel(bool val) override;
  /// Reloads the scene and goes on playing in the world.
  void restartGameButton() override;
  /// Reloads the scene onto the main menu.
  void mainMenuButton() override;
  /// Reloads the scene straight into the world (the mission to retry is already stored).
  void restartGameButton_MissionTryAgain();
  /// Loads the loading screen (after the progress store was erased).
  void ToSplash();
  /// Saves the player's place and shrinks the minimap before a reload.
  void commonBeforeRestart();

 private:
  enum class reloadKind { playAgain, toMenu, retry };
  void showMenu();
  void showWorld();
  void reload(reloadKind kind);
  campus::SceneNode* loadingPanel();
  campus::Routine hidePanelSoon();
};
