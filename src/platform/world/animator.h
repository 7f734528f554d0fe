#pragma once
// The animation state machine on a node: an AnimatorController's parameters and layers of states,
// each layer playing one state whose normalized time advances with game time.
//
// Headless model of playback:
// - Each layer starts in its first state at normalized time 0. Time advances once per frame (after
//   every component's Frame) by deltaTime × speed × the speed parameter (when one is named) ÷ the
//   length of the clip playing, which is the state's length unless a clip override replaces it.
// - A looping state's normalized time keeps growing (its whole part counts the loops played); a
//   non-looping state stops at 1 and holds its last pose. Played backwards, a non-looping state
//   stops at 0.
// - The controller has no transitions: states change only through Play. A trigger stays set until
//   the next animation update, which consumes it (the transition it would fire is not modelled);
//   every trigger set is also recorded in `firedTriggers`.
// - After the states have advanced, the inverse-kinematics pass runs: the goals are cleared and
//   every enabled AnimatorIKReceiver on the node sets them for this frame.
// - Disabling the component freezes it: no time passes and pending triggers stay set.
// - Before a layer advances, its state's transitions are checked in order: the first whose bool
//   parameter has the wanted value plays its target state from the start.
// - When playback passes an event's time, the event's function is called as a named message on
//   the components of the animator's node (an event at time 0 fires when a play begins).

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

namespace campus {

/// An animation clip as the game names it: a name and a length in seconds.
struct AnimationClip {
  CAMPUS_RECORD(AnimationClip)
  std::string name{};
  float length = 1;
  bool operator==(const AnimationClip&) const = default;
};

/// One runtime clip replacement: the state (or original clip) name and the clip that plays instead.
struct ClipOverride {
  CAMPUS_RECORD(ClipOverride)
  std::string original{};
  AnimationClip clip{};
};

/// The inverse-kinematics goals of a humanoid.
CAMPUS_ENUM(IKGoal, LeftFoot, RightFoot, LeftHand, RightHand)

/// A snapshot of the state a layer is playing.
struct AnimatorStateInfo {
  std::string name;            // state name; empty when the layer has no state
  std::string clip;            // the clip playing: an override's name, else the state name
  float normalizedTime = 0;    // 0 at the start, 1 at the end of one play
  float length = 0;            // seconds of one play of the clip
  bool loop = false;
  bool IsName(std::string_view stateName) const { return !name.empty() && name == stateName; }
};

/// Implemented by components that place inverse-kinematics goals; called once per animation
/// update of the AnimatorHandle on the same node, after the states have advanced.
class AnimatorIKReceiver {
 public:
  virtual ~AnimatorIKReceiver() = default;
  virtual void AnimatorIK(int layerIndex) = 0;
};

/// Plays an AnimatorController on its node: parameters, per-layer states, bones, IK goals, clip
/// overrides.
class AnimatorHandle final : public Component {
  CAMPUS_TYPE(AnimatorHandle, Component)

 public:
  /// Play's normalizedTime meaning "restart unless the state is already playing".
  static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

  Ref<AnimatorController> controller;
  /// Playback speed of every layer (1 = as authored, 0 = frozen, negative = backwards).
  float speed = 1;
  /// Name of a float parameter that multiplies the playback speed of every state; empty: none.
  std::string speedParameter;
  /// Clips replacing those of named states.
  std::vector<ClipOverride> clipOverrides;

  /// Every trigger set, in order (for tests and the terminal front end).
  std::vector<std::string> firedTriggers;

  // --- parameters (an undeclared name or a mismatched type logs a warning and does nothing)
  bool HasParameter(const std::string& name) const;
  void SetInteger(const std::string& name, int value);
  void SetFloat(const std::string& name, float value);
  void SetBool(const std::string& name, bool value);
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  int GetInteger(const std::string& name) const;
  float GetFloat(const std::string& name) const;
  /// A bool's value, or whether a trigger is pending.
  bool GetBool(const std::string& name) const;

  // --- states
  int layerCount() const;
  /// Plays the state on the first layer that has it (restarting it unless it is already playing).
  void Play(const std::string& state);
  /// Plays the state on `layer` (-1: the first layer that has it) from normalizedTime, or, with
  /// kKeepTime, from 0 unless it is already playing. Takes effect at once.
  void Play(const std::string& state, int layer, float normalizedTime = kKeepTime);
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  std::string currentStateName(int layer = 0) const { return GetCurrentAnimatorStateInfo(layer).name; }
  float normalizedTime(int layer = 0) const { return GetCurrentAnimatorStateInfo(layer).normalizedTime; }

  // --- humanoid
  /// The bone node of a humanoid bone: the first descendant node named `bone` ("Head",
  /// "RightHand", ...), or nullptr when the rig has none.
  SceneNode* GetBoneTransform(const std::string& bone) const;

  // --- inverse kinematics (the goals of the current frame; cleared before each IK pass)
  void SetIKPosition(IKGoal goal, const glm::vec3& position);
  void SetIKRotation(IKGoal goal, const glm::quat& rotation);
  void SetIKPositionWeight(IKGoal goal, float weight);
  void SetIKRotationWeight(IKGoal goal, float weight);
  glm::vec3 GetIKPosition(IKGoal goal) const;
  glm::quat GetIKRotation(IKGoal goal) const;
  float GetIKPositionWeight(IKGoal goal) const;
  float GetIKRotationWeight(IKGoal goal) const;

  // --- clip overrides
  /// Plays `clip` wherever the state (or clip) named `original` would play; replaces an earlier
  /// override of the same name. A playing state keeps its normalized time.
  void OverrideClip(const std::string& original, const AnimationClip& clip);
  void ClearClipOverride(const std::string& original);
  const AnimationClip* FindClipOverride(const std::string& original) const;

  void Enabled() override;

 private:
  friend class AnimationSystem;
  /// One animation update of dt game seconds: consume triggers, advance every layer, run the IK
  /// pass. The animation system calls it once per frame for every enabled, active handle.
  void Advance(float dt);

  struct Param {
    AnimatorController::ParamType type;
    float f = 0;
    int i = 0;
    bool b = false;
  };
  struct LayerState {
    int state = -1;  // index into the controller layer's states
    float normalizedTime = 0;
  };
  struct IKState {
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    float positionWeight = 0;
    float rotationWeight = 0;
  };

  /// Rebuilds parameters and layers when the controller is new or was replaced.
  void Bind() const;
  Param* FindParam(const std::string& name, AnimatorController::ParamType type, const char* what);
  const Param* FindParam(const std::string& name, AnimatorController::ParamType type, const char* what) const;
  const AnimatorController::State* StateOf(int layer) const;
  /// Switches the layer along the first transition of its state whose bool condition holds.
  void FollowTransitions(int layer);
  /// Calls the state's events that playback passed going from `from` to `to` (normalized
  /// times, loops counted in the whole part). False once this animator or its node is gone.
  bool FireEvents(const AnimatorController::State& s, float from, float to);
  float ClipLength(const AnimatorController::State& s) const;
  std::string Where() const;

  mutable std::uint64_t boundId_ = 0;
  struct IKReceiverSlot {
    Ref<Component> component;
    AnimatorIKReceiver* receiver;  // the same object, valid while `component` is
  };
  std::vector<IKReceiverSlot> ikReceivers_;  // the node's receivers, in component order
  std::uint64_t ikVersion_ = ~std::uint64_t{0};  // the node's components version they were found at
  bool inIKPass_ = false;
  mutable std::vector<std::pair<std::string, Param>> params_;
  mutable std::vector<LayerState> layers_;
  std::array<IKState, 4> ik_{};
};

}  // namespace campus
