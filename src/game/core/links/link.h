#pragma once
// How game subsystems reach each other. A subsystem includes only the gameplay core and the
// platform; every call into another subsystem goes through a small interface in this folder
// (one header per provider), found at run time through coreLink. The provider registers a
// locator once from a static initialiser:
//
//   static const bool linked = (coreLink<adsLink>::Provide([] { return liveAdsAdapter(); }), true);
//
// A locator returns the live object or nullptr; the caller skips the step whenever it gets
// nullptr, so every call works before the provider exists and while its singleton is absent.
// Locators are program wiring, not game state: a relaunch keeps them.

#include <functional>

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
