#pragma once
// Small one-screen behaviours of props, cameras and menus: billboards turning with the camera,
// swinging and pulsing signs, a prop looking at the player's head, the enemies' mask list, a
// camera riding a navigated path while it zooms, a slider's fill picture, a menu turntable,
// following the player, an idle played with the talking clip and a tent that unrolls once.

#include "game/core/links/masks.h"
#include "platform/engine/component.h"
#include "platform/engine/statics.h"
#include "platform/world/animator.h"

namespace campus {
class Camera;
class NavAgent;
class Slider;
}  // namespace campus

/// Turns with the camera's heading only: local Euler angles (0, heading of `cam`, 0).
class billboardCameraY : public campus::Component {
  CAMPUS_TYPE(billboardCameraY, campus::Component)

 public:
  campus::Ref<campus::SceneNode> cam;

  void Frame() override;
};

/// Swings about its own up axis by `speed` degrees a frame, reversing every `rotationChange` s.
class rotate_script : public campus::Component {
  CAMPUS_TYPE(rotate_script, campus::Component)

 public:
  float speed = 0.1f;
  float rotationChange = 5;

  void Started() override;
  void Frame() override;
  void changeR();
};

/// Pulses its x and y scale between the scene scale and `scl` over `time` s, forever.
class scaleEffect : public campus::Component {
  CAMPUS_TYPE(scaleEffect, campus::Component)

 public:
  float time = 1;
  float scl = 1.1f;

  void Started() override;
};

/// Looks at the current player's head every frame.
class transform_l : public campus::Component {
  CAMPUS_TYPE(transform_l, campus::Component)

 public:
  campus::Ref<campus::SceneNode> target_;
  campus::Ref<campus::SceneNode> head;

  void Started() override;
  void Frame() override;
};

/// The list of masks (its children) that the enemy setup dresses enemies with.
class mask_placement : public campus::Component, public maskListLink {
  CAMPUS_TYPE(mask_placement, campus::Component)

 public:
  static inline campus::Static<campus::Ref<campus::SceneNode>> listMasks{};
  static inline campus::Static<int> count{0};

  void Created() override;
  campus::SceneNode* getAMask() override;
  /// A new copy, with no parent, of a mask drawn at random; nullptr when the list is empty.
  static campus::SceneNode* GetAMask();
};

/// A camera (on child 0) riding a navigated path to `dest` while zooming from 100 to 35
/// degrees by 0.002 a physics step.
class navAgentCamScript : public campus::Component {
  CAMPUS_TYPE(navAgentCamScript, campus::Component)

 public:
  campus::Ref<campus::SceneNode> dest;
  campus::Ref<campus::NavAgent> agent;
  campus::Ref<campus::Camera> cam;
  float lerpValue = 0;

  static constexpr float zoomStep = 0.002f;

  void Started() override;
  void PhysicsStep() override;
};

/// Its picture's fill follows the slider: value ÷ maximum value.
class sliderFillImage : public campus::Component {
  CAMPUS_TYPE(sliderFillImage, campus::Component)

 public:
  campus::Ref<campus::Slider> slider;

  void Frame() override;
};

/// A menu turntable: dragging the pointer over the node's collider turns it about the world up
/// axis by "Mouse X" × `RotationSpeed` × frame time degrees.
class Rotate : public campus::Component {
  CAMPUS_TYPE(Rotate, campus::Component)

 public:
  float RotationSpeed = 5;

  void PointerDragged() override;
};

/// Follows the current player's position.
class exp_playerFollow : public campus::Component {
  CAMPUS_TYPE(exp_playerFollow, campus::Component)

 public:
  void Frame() override;
};

/// The character idles with its talking clip: in `AOC`, "Idle" plays `aclip_talking`.
class exp_changeAnim : public campus::Component {
  CAMPUS_TYPE(exp_changeAnim, campus::Component)

 public:
  campus::Ref<campus::AnimatorHandle> AOC;
  campus::AnimationClip aclip_talking;

  void Started() override;
};

/// A tent that plays its unrolling once and holds the last pose; inc_ rewinds it briefly.
class tentCont : public campus::Component {
  CAMPUS_TYPE(tentCont, campus::Component)

 public:
  static inline campus::Static<campus::Ref<tentCont>> instance{};
  float localSpeed = 0.4f;
  campus::Ref<campus::AnimatorHandle> anim;
  bool checkOnce = false;

  void Created() override;
  void Started() override;
  void Frame() override;
  void inc_();
  void dec_();

 private:
  void setSpeed(float s);
};
