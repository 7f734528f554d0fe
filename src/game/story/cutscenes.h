#pragma once
// Camera work around missions: the current mission's opening cutscene on the timeline player,
// slowed down while it runs, with a skip button that speeds it up and the HUD's objective panel
// at its end (cutscenes); and short camera shots at a given place (moduleCutsCamera).

#include "game/core/links/cutscenes.h"
#include "platform/engine/component.h"
#include "platform/engine/statics.h"
#include "platform/world/timeline.h"

/// Plays the current mission's cutscene: child i of allLevels belongs to mission i + 1. The
/// instance created last is the scene's.
class cutscenes : public campus::Component, public cutscenesLink {
  CAMPUS_TYPE(cutscenes, campus::Component)

 public:
  static constexpr float playingTimeScale = 0.25f;
  static constexpr float skipTimeScale = 1.5f;
  /// Game seconds from the start to the near far clip of the cutscene's camera work.
  static constexpr double nearClipDelay = 2.0;
  static constexpr float cutsceneFarClip = 12;
  static constexpr float gameplayFarClip = 55;

  static inline campus::Static<campus::Ref<cutscenes>> instance{};

  campus::Ref<campus::SceneNode> allLevels;
  campus::Ref<campus::SceneNode> cameraTimeline;
  campus::Ref<campus::TimelinePlayer> direc;
  /// The current mission's cutscene; empty when it has none.
  campus::Ref<campus::SceneNode> currentObj;
  /// Length of the cutscene in seconds; 0 without one.
  double origTime = 100;
  /// Game seconds since the component was created.
  double timer = 0;
  /// The end step has run.
  bool once = false;
  campus::Ref<campus::SceneNode> skipButton1;
  campus::Ref<campus::SceneNode> mainGamePlayCamera;

  void Created() override;
  void Started() override;
  void Frame() override;

  /// The skip button: the rest of the cutscene runs at one and a half speed.
  void skipButton();
  /// Whether a cutscene is playing (shown and not yet ended).
  bool playing() const;

 private:
  campus::Routine startCutscene();
  void setFarClip(float distance);
};

/// A short camera shot: its first child, the camera, is put at a place for a few seconds.
class moduleCutsCamera : public campus::Component {
  CAMPUS_TYPE(moduleCutsCamera, campus::Component)

 public:
  static inline campus::Static<campus::Ref<moduleCutsCamera>> instance{};

  campus::Ref<campus::SceneNode> cam;
  float timeToShow = 3;

  void Created() override;

  void showOnThisTransform(campus::SceneNode* t);
  void showOnThisTransform2(campus::SceneNode* t, float timeG);
  void closeNow();
};
