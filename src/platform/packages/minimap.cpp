/*
 * Registers the map components and implements the icon's state, where hiding can be undone and
 * destroying cannot.
 */
#include "platform/packages/minimap.h"

namespace campus {

CAMPUS_DEFINE_TYPE(MapIcon) {
  CAMPUS_FIELD(shown);
  CAMPUS_FIELD(destroyed);
  CAMPUS_FIELD(icon);
  CAMPUS_FIELD(iconColor);
  CAMPUS_OP(Show);
  CAMPUS_OP(Hide);
  CAMPUS_OP(DestroyIcon);
  CAMPUS_OP(visibleOnMap);
}

CAMPUS_DEFINE_TYPE(MinimapView) {
  CAMPUS_FIELD(fullScreen);
  CAMPUS_OP(ShowSmall);
  CAMPUS_OP(ShowFullScreen);
  CAMPUS_OP(ToggleSize);
}

CAMPUS_DEFINE_TYPE(CompassTarget) {
  CAMPUS_FIELD(target);
  CAMPUS_OP(SetTarget);
}

CAMPUS_DEFINE_TYPE(MapTarget) {
  CAMPUS_FIELD(target);
  CAMPUS_OP(SetTarget);
}

void MapIcon::Show() {
  // Ignored once destroyed, so a late Show cannot bring the icon back.
  if (!destroyed) shown = true;
}

void MapIcon::Hide() { shown = false; }

void MapIcon::DestroyIcon() {
  destroyed = true;
  shown = false;
}

// The node is tested for null before its active state is read.
bool MapIcon::visibleOnMap() const { return shown && !destroyed && node() && node()->activeInHierarchy(); }

}  // namespace campus
