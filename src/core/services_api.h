#pragma once
// Doors from the gameplay core to the controllers and services that sit beside or above it
// (mission markers, dialogue, main scene flow, player manager, cutscenes, ads, analytics,
// cross-promotion). The core calls them only through these small interfaces; each subsystem
// plugs in by registering a locator once from a static initialiser:
//
//   static const bool linked = (coreLink<adsLink>::Provide([] { return liveAdsAdapter(); }), true);
//
// A locator returns the live object or nullptr; the core skips the step whenever it gets nullptr,
// so every call works before the subsystem exists and while its singleton is absent. Locators are
// program wiring, not game state: a relaunch keeps them.

#include <functional>
#include <string>

#include "platform/engine/statics.h"

namespace campus {
class SceneNode;
}

/// Where a subsystem registers the function that finds its live object.
template <class Api>
class coreLink {
 public:
  using Locator = std::function<Api*()>;
  /// Replaces the locator (an empty one unplugs the subsystem).
  static void Provide(Locator locate) { slot() = std::move(locate); }
  /// The live object, or nullptr when the subsystem is not linked or its singleton is absent.
  static Api* Find() {
    const Locator& l = slot();
    return l ? l() : nullptr;
  }

 private:
  // Constructed on first use, so registrations from other files' static initialisers are safe.
  static Locator& slot() {
    static Locator locate;
    return locate;
  }
};

/// The ad manager (VexoAdsManager): banner and interstitials at named placements.
class adsLink {
 public:
  virtual ~adsLink() = default;
  virtual void hideBanner() = 0;
  virtual void showBanner() = 0;
  /// `placement` is the placement's name: "Pause", "RetryBtn", "HomeBtn", "Level_Start", ...
  virtual void ShowInterstitial(const std::string& placement) = 0;
};

/// The analytics manager (VexoAnalyticsManager).
class analyticsLink {
 public:
  virtual ~analyticsLink() = default;
  virtual void LogEvent(const std::string& eventName) = 0;
};

/// Screens the cross-promotion icons are placed for (the icon view's ScreeName).
enum class crossPromoScreen { MainMenu = 0, Loading = 1, GamePlay = 2, ItemSelection = 3 };

/// The cross-promotion icon view (CrossPromoClientController).
class crossPromoLink {
 public:
  virtual ~crossPromoLink() = default;
  virtual void HideIcons() = 0;
  virtual void ShowIcons(crossPromoScreen screen) = 0;
};

/// The open world's mission markers (missionSelect). The class-level `currentlyInMission` flag
/// lives here so the core can clear it whether or not the markers exist; a markers component
/// deriving from this interface reads it under its own class name.
class missionMarkersLink {
 public:
  virtual ~missionMarkersLink() = default;
  /// A mission has been accepted and has not ended.
  static inline campus::Static<bool> currentlyInMission{false};
  /// Runs the markers' start-up routine again: leave mission mode, arm the current marker.
  virtual void rearmMarkers() = 0;
  /// Shows the mission-failed panel.
  virtual void missionFailed_f() = 0;
};

/// The dialogue controller (dialouges_script).
class dialogueLink {
 public:
  virtual ~dialogueLink() = default;
  /// Runs the start-up step again for the current mission.
  virtual void initialize_for_next_level() = 0;
};

/// The main scene flow (mainSceneFlow): the only place that reloads the main scene.
class sceneFlowLink {
 public:
  virtual ~sceneFlowLink() = default;
  virtual void restartGameButton() = 0;
  virtual void mainMenuButton() = 0;
};

/// The character bridge's player manager (playerGameManager).
class playerManagerLink {
 public:
  virtual ~playerManagerLink() = default;
  /// Whether the player can be hurt.
  virtual void playerDamgToggle(bool val) = 0;
};

/// The cutscene controller (cutscenes); the HUD only asks whether one exists.
class cutscenesLink {
 public:
  virtual ~cutscenesLink() = default;
};
