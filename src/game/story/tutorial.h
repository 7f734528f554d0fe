#pragma once
// The guided first mission: tutorialLevel leads the player through a chain of trigger spots,
// each starting a conversation, with a guide character and an opening animated scene, and ends
// the mission; tutorialLevel2, on the same node, points a finger at the control buttons one after
// another with the lock-on narrowed to the training targets.

#include <string>
#include <vector>

#include "game/core/links/tutorial.h"
#include "platform/engine/component.h"
#include "platform/engine/statics.h"
#include "platform/packages/melee.h"

/// The trigger-spot chain, the guide and the ending of the first tutorial (one per scene).
class tutorialLevel : public campus::Component, public tutorialLink {
  CAMPUS_TYPE(tutorialLevel, campus::Component)

 public:
  /// State of the opening scene's animation that must play to its end.
  static constexpr const char* openingState = "cs1";
  static constexpr float openingDone = 0.95f;
  /// Game seconds between the opening animation's end and play.
  static constexpr double openingHold = 2.0;
  /// Game seconds from endLL1 to the pass.
  static constexpr double endDelay = 2.5;
  /// Camera yaw (degrees, exclusive) that counts as "turned", dismissing the camera hint.
  static constexpr float hintYawMin = 80;
  static constexpr float hintYawMax = 110;
  /// The dialogue tap that sends the guide walking.
  static constexpr int guideWalkTap = 4;

  static inline campus::Static<campus::Ref<tutorialLevel>> instance{};

  campus::Ref<campus::SceneNode> firstCS;
  campus::Ref<campus::SceneNode> panel_ui;
  campus::Ref<campus::SceneNode> panel_controls;
  campus::Ref<campus::SceneNode> panel_joyAndTouch;
  campus::Ref<campus::SceneNode> miniMapUG;
  campus::Ref<campus::SceneNode> miniMissionIcon;
  campus::Ref<campus::SceneNode> hintTouch;
  campus::Ref<campus::SceneNode> trigs;
  campus::Ref<campus::SceneNode> girl;
  float girlWalkSpeed = 1.5f;
  campus::Ref<campus::SceneNode> loc;
  campus::Ref<campus::SceneNode> camera;
  /// Trigger spots reached.
  int nv = 0;
  /// Dialogue taps seen.
  int hand = 0;
  /// The camera hint has been dismissed.
  bool upd = false;

  void Created() override;
  void Started() override;
  void Frame() override;

  /// The tutorial as the dialogue controller and the player's trigger router reach it: the
  /// instance while its node is on. A finished tutorial's mission node is switched off, and later
  /// missions' dialogue taps must not drive its steps.
  static tutorialLink* live();

  /// The player entered a tutorial spot.
  void next() override;
  /// A dialogue tap that advanced a line.
  void handOnTap() override;
  void handNext1();
  void endLL1();
  void endLLL();
  /// Exactly the spot of the current step is shown.
  void refreshTrigs();
  void IndicatorDestory(campus::SceneNode* indicator);

 private:
  campus::Routine opening();
};

/// The finger guide over the control buttons (on the tutorialLevel's node).
class tutorialLevel2 : public campus::Component {
  CAMPUS_TYPE(tutorialLevel2, campus::Component)

 public:
  /// The training targets' tag, the only one the lock-on takes during the tutorial.
  static constexpr const char* trainingTag = "EnemyM";
  /// Steps up to this one start a conversation.
  static constexpr int lastTalkingStep = 5;
  /// The step that reveals the minimap, the map spot and the fighting controls.
  static constexpr int revealStep = 5;
  /// The last step; a press past it hides the finger.
  static constexpr int lastStep = 6;
  /// Game seconds from the reveal to hiding the finger.
  static constexpr double fingerHideDelay = 6;

  campus::Ref<campus::SceneNode> fingerObj;
  campus::Ref<campus::SceneNode> fingerPositions;
  campus::Ref<campus::SceneNode> buttonsParent;
  int indexTasks = 0;
  int indexchilds = 2;
  campus::Ref<campus::LockOn> lockCont;
  campus::Ref<campus::MeleeManager> vMM;
  std::vector<std::string> origTagsSrray;
  std::vector<std::string> tempTagsSrray;
  campus::Ref<campus::SceneNode> allScreenImage;
  campus::Ref<campus::SceneNode> mapTrigger;
  campus::Ref<campus::SceneNode> fightingP;

  void Started() override;

  /// Narrows the lock-on to the training targets and shows the first step.
  void Start_From_Here();
  /// Shows the current step: its conversation, the finger and its button.
  void iteration(int unused);
  /// The current step's button was pressed.
  void buttonClick();
  void buttonClick_screen_hp();
  /// The player reached the map spot.
  void afterPickingTrigM();
  /// Starts the next line at once, even while the current one is still typing.
  void SkipStep();
  void disableFingerObject();
  /// Gives the lock-on its earlier tags back.
  void endSetting();

  /// The tutorial button of step `step`, or null.
  campus::SceneNode* stepButton(int step) const;

 private:
  /// origTagsSrray holds the lock-on's own tags (Start_From_Here ran).
  bool tagsSaved_ = false;
};
