#pragma once
// missionSelect: the open world's mission dispatcher. Child i of its node is the marker volume of
// mission i + 1; only the current mission's marker is armed. Entering it offers the mission,
// accepting starts its dialogue and its stages, and a failure shows the mission-failed panel.

#include "game/core/links/mission_markers.h"
#include "platform/engine/component.h"
#include "platform/engine/statics.h"
#include "platform/engine/ui.h"

/// The mission dispatcher of the scene (the first one created; a later one stays unregistered).
/// `currentlyInMission` is the class-level flag of missionMarkersLink.
class missionSelect : public campus::Component, public missionMarkersLink {
  CAMPUS_TYPE(missionSelect, campus::Component)

 public:
  /// Placement of the interstitial shown when the player accepts at the marker.
  static constexpr const char* acceptPlacement = "Location4";

  static inline campus::Static<campus::Ref<missionSelect>> instance{};

  /// The offer panel and the mission-failed panel.
  campus::Ref<campus::SceneNode> missionCanvas;
  campus::Ref<campus::SceneNode> missionFailedCanvas;
  campus::Ref<campus::SceneNode> pausebtn;
  campus::Ref<campus::SceneNode> miniMap;
  /// Offer panel: the mission's title and reward.
  campus::Ref<campus::TextLabel> missionDetail;
  campus::Ref<campus::TextLabel> missionReward;
  /// Carries the minimap icon of the current marker.
  campus::Ref<campus::SceneNode> markerUGMAP;
  /// The marker the player entered last.
  campus::Ref<campus::SceneNode> currentTrig;

  void Created() override;
  void Started() override;

  /// Start-up: leave mission mode and arm only the current mission's marker.
  void armCurrentMarker();
  void rearmMarkers() override;
  /// The player entered marker `trig`: offers the mission if it is the current one.
  void Triggered(campus::SceneNode* trig) override;
  /// The player left marker `trig`: closes the offer if it is the current one.
  void Untriggered(campus::SceneNode* trig) override;
  /// Accepts the offered mission; `vale` shows the acceptance interstitial.
  void missionYesButton(bool vale);
  void missionNoButton();
  /// Offers and accepts mission `levelNumber` without the panel or the interstitial.
  void Mission_Direct_Play(int levelNumber) override;
  void missionFailed_f() override;
  /// Hands the accepted mission to the multi-objective completer.
  void afterObjective();

 private:
  /// The marker of the stored current mission, or nullptr past the last marker.
  campus::SceneNode* currentMarker() const;
};
