#pragma once
// The current conversation partner of small talk: the AI character the player last walked up to.
// Class-level, and held once here so that everything that needs it sees the same one whether or
// not a seat controller is alive: the AI greeting sets it, the seats read it (SitOnScript's
// ThisObject and its chase status) and the dialogue controller plays the partner's "Talk"
// animation.

#include "platform/engine/node.h"
#include "platform/engine/statics.h"

struct conversationPartner {
  static inline campus::Static<campus::Ref<campus::SceneNode>> ThisObject{};

  static campus::SceneNode* Get() { return ThisObject->Get(); }
  static void Set(campus::SceneNode* partner) { ThisObject = campus::Ref<campus::SceneNode>(partner); }
};
