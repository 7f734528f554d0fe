#pragma once
// The AI talk sensor that started last (`MySphere` of the character bridge's AI additions), as
// the dialogue controller uses it.

#include "game/core/links/link.h"

namespace campus {
class SceneNode;
}

class talkSensorLink {
 public:
  virtual ~talkSensorLink() = default;
  /// The talk button: starts or ends small talk.
  virtual void TalkingCall() = 0;
  /// The partner's speech bubble (`TalkBar`); its first child carries the bubble's label.
  virtual campus::SceneNode* TalkBar() = 0;
};
