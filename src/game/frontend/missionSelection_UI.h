#pragma once
// The menu screens that pick where to play: the mission list, one numbered and titled row per
// opened mission with a try-again button that reloads straight into that mission
// (missionSelection_UI), and the grid of numbered level buttons with locks (levelSelection).

#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/audio.h"
#include "platform/engine/component.h"
#include "platform/engine/ui.h"

/// The main menu's mission list. Row i of `contentLevels` is mission i + 1; child 0 of each row
/// carries its label.
class missionSelection_UI : public campus::Component {
  CAMPUS_TYPE(missionSelection_UI, campus::Component)

 public:
  campus::Ref<campus::SceneNode> contentLevels;
  /// Title and description of the selected mission.
  campus::Ref<campus::TextLabel> missionTitle;
  campus::Ref<campus::TextLabel> missionDetail;
  campus::Ref<campus::TextLabel> myCash;
  /// Selected row (mission number - 1).
  int indexLevelNumb = 0;

  /// The screen is shown: lists the rows afresh.
  void Enabled() override;

  /// Lists the rows and selects row 0 (no analytics, no cash refresh).
  void Start1();
  /// Selects row `i`: its title and description from the catalogue.
  void selectionMissions(int i);
  void refreshCash();
  /// Makes the selected mission the current one and reloads into the open world.
  void TryAgainButton();

 private:
  void listRows();
};

/// The grid of level buttons: button i of `levelsParent` is level i + 1; opened levels can be
/// pressed, the others show the lock picture.
class levelSelection : public campus::Component {
  CAMPUS_TYPE(levelSelection, campus::Component)

 public:
  /// Levels from this one on open the shop instead of loading.
  static constexpr int firstShopLevel = 4;

  campus::Ref<campus::SceneNode> loadingPanel;
  campus::Ref<campus::SceneNode> levelsParent;
  /// Shop nodes shown for levels 4 and above.
  std::vector<campus::Ref<campus::SceneNode>> listShop;
  campus::Ref<campus::SoundEmitter> buttonSound;
  campus::Ref<campus::SpriteAsset> lock2d;
  /// Mode under which the chosen level is stored.
  int MODE_LEVELS = 1;

  void Started() override;

  /// Stores level `i` as current, then loads it (below 4) or opens the shop.
  void levelPlay(int i);
  /// Loads the gameplay scene and shows the loading panel.
  void realPlay();
  void shopButton();
  /// Goes back to the scene before this one.
  void back();
  void playButtonSound();
};
