#pragma once
// The seat controller (SitOnScript, its class-level instance): sitting, and whether the current
// conversation partner (game/core/conversation_partner.h) is chasing the player. Used by the
// dialogue controller and the AI greeting.

#include "game/core/links/link.h"

class seatLink {
 public:
  virtual ~seatLink() = default;
  virtual void Sit_StandCall() = 0;
};

class seatPartnerLink {
 public:
  virtual ~seatPartnerLink() = default;
  /// True while the current conversation partner is chasing the player.
  virtual bool Chase_Status() = 0;
};
