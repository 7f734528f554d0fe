#pragma once
// The minimap package: icons of things on the map, the map view (small or full screen), and
// the nodes the map and the compass follow.

#include "platform/engine/assets.h"
#include "platform/engine/component.h"

namespace campus {

/// An icon on the minimap for its node. Hidden icons stay available; a destroyed icon is gone
/// for good (the component stays, showing nothing).
class MapIcon : public Component {
  CAMPUS_TYPE(MapIcon, Component)

 public:
  bool shown = true;
  bool destroyed = false;
  Ref<SpriteAsset> icon;
  Color iconColor;

  void Show();
  void Hide();
  void DestroyIcon();
  /// Whether the map draws the icon now (shown, not destroyed, node active).
  bool visibleOnMap() const;
};

/// The minimap on screen: a small corner view or the full-screen map.
class MinimapView : public Component {
  CAMPUS_TYPE(MinimapView, Component)

 public:
  bool fullScreen = false;

  void ShowSmall() { fullScreen = false; }
  void ShowFullScreen() { fullScreen = true; }
  void ToggleSize() { fullScreen = !fullScreen; }
};

/// The node the compass points from (the player).
class CompassTarget : public Component {
  CAMPUS_TYPE(CompassTarget, Component)

 public:
  Ref<SceneNode> target;
  void SetTarget(SceneNode* node) { target = node; }
};

/// The node the minimap centres on (the player).
class MapTarget : public Component {
  CAMPUS_TYPE(MapTarget, Component)

 public:
  Ref<SceneNode> target;
  void SetTarget(SceneNode* node) { target = node; }
};

}  // namespace campus
