#pragma once
// The open world's mission markers (missionSelect), as the core, the character bridge and the
// player's trigger router use them.

#include "game/core/links/link.h"
#include "platform/engine/statics.h"

namespace campus {
class SceneNode;
}

class missionMarkersLink {
 public:
  virtual ~missionMarkersLink() = default;
  /// A mission has been accepted and has not ended. Lives here so the core can clear it whether
  /// or not the markers exist; the markers component reads it under its own class name.
  static inline campus::Static<bool> currentlyInMission{false};
  /// Runs the markers' start-up routine again: leave mission mode, arm the current marker.
  virtual void rearmMarkers() = 0;
  /// Shows the mission-failed panel.
  virtual void missionFailed_f() = 0;
  /// Starts mission `n` at once, without the offer.
  virtual void Mission_Direct_Play(int n) = 0;
  /// The player entered (Triggered) or left (Untriggered) a mission marker's volume.
  virtual void Triggered(campus::SceneNode* trig) = 0;
  virtual void Untriggered(campus::SceneNode* trig) = 0;
};
