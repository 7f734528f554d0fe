#pragma once
// Fire-and-forget tweens of a node's position, rotation and scale, with a property table:
//
//   Tween::MoveTo(door, {.y = 7.46f, .time = 2.5f, .delay = 2.f, .isLocal = true,
//                        .easetype = EaseType::linear});
//   Tween::RotateTo(lever, {.x = 40, .time = 1, .delay = 1, .isLocal = true,
//                           .oncomplete = "canTRIG", .oncompletetarget = lever});
//   Tween::ScaleTo(node, {.x = 1.1f, .y = 1.1f, .time = 1, .looptype = LoopType::pingPong});
//
// - Axes: only the axes given (x, y, z) are tweened; a point or an amount on all three axes gives
//   all three. To* goes to the value, By* adds it (rotations in degrees about each axis).
// - Space: isLocal tweens the local position / local Euler angles, otherwise the world ones. Scale
//   is always the local scale.
// - Timing: game seconds, so tweens hold while timeScale is 0. A tween waits `delay`, then takes
//   the node's current values as its start and runs `time` seconds along `easetype` (curves from
//   tweeny). Tweens advance once per frame after routines and delayed calls (the engine's
//   LateFrame), from the frame after the call, and only while the node is active in the hierarchy.
// - Rotations go the short way round on each axis (RotateTo to -40 from 40 turns 80 degrees).
// - pingPong runs start → target → start → ... forever; each pass waits `delay` again.
// - Completion: when a pass ends, the named operation `oncomplete` is sent to every component of
//   `oncompletetarget` (default: the tweened node) without requiring a receiver. A given target
//   that has been destroyed receives nothing.
// - Conflicts: when a tween starts (after its delay), running tweens of the same kind (move,
//   rotate, scale) on that node end, unless one has exactly the same arguments, in which case the
//   new one is dropped and the running one continues.
// - Tween::Stop ends a node's tweens; tweens of a destroyed node end silently.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/engine/engine_system.h"
#include "platform/engine/node.h"
#include "platform/engine/reflect.h"

namespace campus {

/// The easing curves a tween can follow.
CAMPUS_ENUM(EaseType, linear, easeInQuad, easeOutQuad, easeInOutQuad, easeInCubic, easeOutCubic, easeInOutCubic,
            easeInQuart, easeOutQuart, easeInOutQuart, easeInQuint, easeOutQuint, easeInOutQuint, easeInSine,
            easeOutSine, easeInOutSine, easeInExpo, easeOutExpo, easeInOutExpo, easeInCirc, easeOutCirc,
            easeInOutCirc, easeInBounce, easeOutBounce, easeInOutBounce, easeInBack, easeOutBack, easeInOutBack,
            easeInElastic, easeOutElastic, easeInOutElastic)

/// What a tween does after reaching its target.
CAMPUS_ENUM(LoopType, none, pingPong)

/// The property table of one tween. Fields are in the order designated initialisers need.
struct TweenArgs {
  // Every member has an initialiser so callers may name only the properties they use.
  std::optional<float> x{}, y{}, z{};
  /// Seconds the tween takes (after the delay).
  float time = 1;
  /// Seconds to wait before starting.
  float delay = 0;
  bool isLocal = false;
  EaseType easetype = EaseType::linear;
  LoopType looptype = LoopType::none;
  /// Named operation sent when a pass ends; empty: none.
  std::string oncomplete{};
  /// Node that receives `oncomplete`; empty: the tweened node.
  Ref<SceneNode> oncompletetarget{};

  /// All three axes at once.
  TweenArgs& Axes(const glm::vec3& v) {
    x = v.x;
    y = v.y;
    z = v.z;
    return *this;
  }
  bool operator==(const TweenArgs& o) const;
};

/// Eased value at progress p (0..1) from `from` to `to` along the curve, computed by tweeny.
float Ease(EaseType ease, float p, float from, float to);

/// Where one tween of a node stands: what it was asked (its target values, duration and delay)
/// and how long until it starts moving and until its pass ends, in game seconds.
struct TweenStatus {
  TweenArgs args;
  double untilStart = 0;  // 0 once it moves
  double untilEnd = 0;    // the delay left plus the moving time left
};

/// Starts and stops tweens. A null node is reported in the log and ignored.
class Tween {
 public:
  static void MoveTo(SceneNode* node, const TweenArgs& args);
  static void MoveBy(SceneNode* node, const TweenArgs& args);
  static void RotateTo(SceneNode* node, const TweenArgs& args);
  static void RotateBy(SceneNode* node, const TweenArgs& args);
  static void ScaleTo(SceneNode* node, const TweenArgs& args);
  /// Ends every tween of the node (no completion is sent).
  static void Stop(SceneNode* node);
  /// Tweens of the node not yet ended (waiting or running).
  static std::size_t Count(const SceneNode* node);
  /// The node's oldest tween not yet ended, or nothing.
  static std::optional<TweenStatus> Status(const SceneNode* node);
};

/// The engine system that runs tweens in its LateFrame.
class TweenSystem final : public EngineSystem {
 public:
  enum class Kind { MoveTo, MoveBy, RotateTo, RotateBy, ScaleTo };

  void Add(SceneNode& node, Kind kind, const TweenArgs& args);
  void Stop(const SceneNode& node);
  std::size_t Count(const SceneNode& node) const;
  std::optional<TweenStatus> Status(const SceneNode& node) const;

  void LateFrame(float dt) override;
  void Reset() override { tweens_.clear(); }
  static TweenSystem* Current();

 private:
  struct Running {
    Ref<SceneNode> node;
    std::uint64_t nodeId = 0;
    Kind kind = Kind::MoveTo;
    TweenArgs args;
    std::int64_t createdFrame = 0;
    double elapsed = 0;  // game seconds since the current pass began waiting
    bool started = false;
    bool reverse = false;
    bool dead = false;
    glm::vec3 from{0.f}, to{0.f};
  };

  void Begin(std::size_t index);
  void Apply(Running& t, float progress) const;

  std::vector<Running> tweens_;
};

}  // namespace campus
