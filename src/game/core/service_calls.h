#pragma once
// The game's calls to its outside services (analytics, ads, cross-promotion), each over its link
// and skipped while the service is absent, as in a scene or test without it.

#include <string>

#include "game/core/links/ads.h"
#include "game/core/links/analytics.h"
#include "game/core/links/cross_promo.h"

namespace services {

inline void logEvent(const std::string& name) {
  if (analyticsLink* analytics = coreLink<analyticsLink>::Find()) analytics->LogEvent(name);
}
inline void hideBanner() {
  if (adsLink* ads = coreLink<adsLink>::Find()) ads->hideBanner();
}
inline void showBanner() {
  if (adsLink* ads = coreLink<adsLink>::Find()) ads->showBanner();
}
inline void interstitial(const std::string& placement) {
  if (adsLink* ads = coreLink<adsLink>::Find()) ads->ShowInterstitial(placement);
}
inline void hideIcons() {
  if (crossPromoLink* cross = coreLink<crossPromoLink>::Find()) cross->HideIcons();
}
/// Hides the icons shown, then shows those of `screen`.
inline void showIcons(crossPromoScreen screen) {
  if (crossPromoLink* cross = coreLink<crossPromoLink>::Find()) {
    cross->HideIcons();
    cross->ShowIcons(screen);
  }
}

}  // namespace services
