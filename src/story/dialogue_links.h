#pragma once
// Doors from the dialogue controller (and the player's trigger router) to parts built beside or
// above it: the first tutorial, the seat controller and the AI talk sensor of the character
// bridge. Each registers a locator with coreLink<...> (core/services_api.h) returning its live
// object; while none is registered, or the object is absent, the caller skips the step.

#include "core/services_api.h"

namespace campus {
class SceneNode;
}

/// The first tutorial's controller (tutorialLevel).
class tutorialLink {
 public:
  virtual ~tutorialLink() = default;
  /// The player tapped the dialogue box past a finished line.
  virtual void handOnTap() = 0;
  /// The player entered a trigger tagged "trigger2".
  virtual void next() = 0;
};

/// The seat controller (its class-level instance): sitting, and the current conversation partner.
class seatLink {
 public:
  virtual ~seatLink() = default;
  virtual void Sit_StandCall() = 0;
  /// The AI character the player talks to (`ThisObject`), or nullptr.
  virtual campus::SceneNode* ThisObject() = 0;
};

/// The AI talk sensor that started last (`MySphere` of the character bridge's AI additions).
class talkSensorLink {
 public:
  virtual ~talkSensorLink() = default;
  /// The talk button: starts or ends small talk.
  virtual void TalkingCall() = 0;
  /// The partner's speech bubble (`TalkBar`); its first child carries the bubble's label.
  virtual campus::SceneNode* TalkBar() = 0;
};
