#pragma once
// The seat controller (SitOnScript, its class-level instance): sitting, the current conversation
// partner and whether that partner is chasing the player. Used by the dialogue controller and the
// AI greeting.

#include "game/core/links/link.h"

namespace campus {
class SceneNode;
}

class seatLink {
 public:
  virtual ~seatLink() = default;
  virtual void Sit_StandCall() = 0;
  /// The AI character the player talks to (`ThisObject`), or nullptr.
  virtual campus::SceneNode* ThisObject() = 0;
};

class seatPartnerLink {
 public:
  virtual ~seatPartnerLink() = default;
  /// True while the current conversation partner is chasing the player.
  virtual bool Chase_Status() = 0;
  /// The conversation partner (`ThisObject`), or nullptr.
  virtual campus::SceneNode* ThisObject() = 0;
  virtual void SetThisObject(campus::SceneNode* partner) = 0;
};
