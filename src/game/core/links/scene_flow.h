#pragma once
// The main scene flow (mainSceneFlow): the only place that reloads the main scene, and the owner
// of its loading panel.

#include "game/core/links/link.h"

class sceneFlowLink {
 public:
  virtual ~sceneFlowLink() = default;
  virtual void restartGameButton() = 0;
  virtual void mainMenuButton() = 0;
};

/// The loading panel, as the character bridge uses it.
class loadingPanelLink {
 public:
  virtual ~loadingPanelLink() = default;
  /// Shows (true) or hides (false) the main scene's loading panel.
  virtual void closeLoadingPanel(bool val) = 0;
};
