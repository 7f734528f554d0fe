/*
 * Plays named states on a controller's layers, moves their time forward, sends the events passed
 * on the way and lets components of the same node set inverse-kinematics goals. Bind copies the
 * controller's parameters and layer count into this object, so values belong to one animator while
 * the states stay in the controller. Advance clears triggers, follows transitions, moves time,
 * fires events and then runs the kinematics pass. Code called on the way may destroy the animator,
 * so a Ref to itself is tested before members are touched again.
 */
#include "platform/world/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/world/animation_system.h"

namespace campus {

CAMPUS_DEFINE_RECORD(AnimationClip) {
  CAMPUS_FIELD(name);
  CAMPUS_FIELD(length);
}

CAMPUS_DEFINE_RECORD(ClipOverride) {
  CAMPUS_FIELD(original);
  CAMPUS_FIELD(clip);
}

CAMPUS_DEFINE_TYPE(AnimatorHandle) {
  CAMPUS_FIELD(controller);
  CAMPUS_FIELD(speed);
  CAMPUS_FIELD(speedParameter);
  CAMPUS_FIELD(clipOverrides);
  // Play is overloaded, so the signature picks the one-argument form.
  CAMPUS_OP_AS(Play, void (AnimatorHandle::*)(const std::string&));
  CAMPUS_OP(SetTrigger);
  CAMPUS_OP(ResetTrigger);
  CAMPUS_OP(ClearClipOverride);
}

namespace {
using ParamType = AnimatorController::ParamType;

const char* TypeWord(ParamType t) {
  switch (t) {
    case ParamType::Trigger: return "trigger";
    case ParamType::Bool: return "bool";
    case ParamType::Int: return "int";
    case ParamType::Float: return "float";
  }
  return "parameter";
}

// Negative infinity stands for keeping the current time, which leaves finite values, negative ones
// too, free as start times.
bool IsKeepTime(float t) { return std::isinf(t) && t < 0; }
}  // namespace

std::string AnimatorHandle::Where() const {
  return "AnimatorHandle " + (node() ? node()->Path() : std::string("(no node)"));
}

void AnimatorHandle::Enabled() {
  Bind();
  if (AnimationSystem* s = AnimationSystem::Current()) s->Register(*this);
}

// ---------------------------------------------------------------------------------------------
// Binding to the controller

void AnimatorHandle::Bind() const {
  // Cheap enough to run on each access: it compares the controller's id and the counts of
  // parameters and layers, and copies only where they differ.
  const AnimatorController* c = controller.Get();
  const std::uint64_t id = c ? controller.RawId() : 0;
  if (id != boundId_) {
    // Another controller discards parameter values and layer states, even those whose names both
    // share.
    boundId_ = id;
    params_.clear();
    layers_.clear();
  }
  if (!c) return;
  // A controller filled in after binding gains its new parameters and layers here.
  if (params_.size() != c->parameters.size()) {
    for (const auto& param : c->parameters) {
      const std::string& name = param.first;
      // Names already present keep their current values; just the missing ones are added.
      bool have = std::any_of(params_.begin(), params_.end(), [&](const auto& p) { return p.first == name; });
      if (!have) params_.emplace_back(name, Param{param.second});
    }
  }
  if (layers_.size() != c->layers.size()) layers_.resize(c->layers.size());
  // A layer with no state yet begins in its first one; a layer that has no states stays without.
  for (std::size_t i = 0; i < layers_.size(); ++i)
    if (layers_[i].state < 0 && !c->layers[i].states.empty()) layers_[i].state = 0;
}

const AnimatorHandle::Param* AnimatorHandle::FindParam(const std::string& name, ParamType type,
                                                       const char* what) const {
  Bind();
  for (const auto& [n, p] : params_) {
    if (n != name) continue;
    // A trigger may be read and set as a bool, but a bool may not be fired as a trigger.
    bool fits = p.type == type || (type == ParamType::Bool && p.type == ParamType::Trigger);
    if (!fits) {
      Log::Warning(Where() + ": parameter \"" + name + "\" is a " + TypeWord(p.type) + ", not a " + what);
      return nullptr;
    }
    return &p;
  }
  Log::Warning(Where() + (controller ? ": no parameter \"" + name + "\"" : ": no controller (parameter \"" + name + "\")"));
  return nullptr;
}

AnimatorHandle::Param* AnimatorHandle::FindParam(const std::string& name, ParamType type, const char* what) {
  return const_cast<Param*>(static_cast<const AnimatorHandle*>(this)->FindParam(name, type, what));
}

// ---------------------------------------------------------------------------------------------
// Parameters

bool AnimatorHandle::HasParameter(const std::string& name) const {
  Bind();
  return std::any_of(params_.begin(), params_.end(), [&](const auto& p) { return p.first == name; });
}

void AnimatorHandle::SetInteger(const std::string& name, int value) {
  if (Param* p = FindParam(name, ParamType::Int, "int")) p->i = value;
}

void AnimatorHandle::SetFloat(const std::string& name, float value) {
  if (Param* p = FindParam(name, ParamType::Float, "float")) p->f = value;
}

void AnimatorHandle::SetBool(const std::string& name, bool value) {
  // A trigger is a bool too: SetBool sets or clears it without recording a firing.
  if (Param* p = FindParam(name, ParamType::Bool, "bool")) p->b = value;
}

void AnimatorHandle::SetTrigger(const std::string& name) {
  if (Param* p = FindParam(name, ParamType::Trigger, "trigger")) {
    p->b = true;
    // The flag is cleared by the next Advance at the latest; this list keeps the firing.
    firedTriggers.push_back(name);
  }
}

void AnimatorHandle::ResetTrigger(const std::string& name) {
  if (Param* p = FindParam(name, ParamType::Trigger, "trigger")) p->b = false;
}

int AnimatorHandle::GetInteger(const std::string& name) const {
  const Param* p = FindParam(name, ParamType::Int, "int");
  // A missing parameter or one of another type reads as 0, after the warning from FindParam.
  return p ? p->i : 0;
}

float AnimatorHandle::GetFloat(const std::string& name) const {
  const Param* p = FindParam(name, ParamType::Float, "float");
  return p ? p->f : 0.f;
}

bool AnimatorHandle::GetBool(const std::string& name) const {
  const Param* p = FindParam(name, ParamType::Bool, "bool");
  return p && p->b;
}

// ---------------------------------------------------------------------------------------------
// States

int AnimatorHandle::layerCount() const {
  Bind();
  return static_cast<int>(layers_.size());
}

// Null when there is no controller, no such layer or no valid state, so callers need one test. The
// pointer leads into the controller's own states.
const AnimatorController::State* AnimatorHandle::StateOf(int layer) const {
  Bind();
  const AnimatorController* c = controller.Get();
  if (!c || layer < 0 || layer >= static_cast<int>(layers_.size())) return nullptr;
  const auto& states = c->layers[static_cast<std::size_t>(layer)].states;
  int s = layers_[static_cast<std::size_t>(layer)].state;
  if (s < 0 || s >= static_cast<int>(states.size())) return nullptr;
  return &states[static_cast<std::size_t>(s)];
}

float AnimatorHandle::ClipLength(const AnimatorController::State& s) const {
  // Time is kept as a fraction of the clip, so an override leaves the fraction alone: 0.5 is 1 s
  // into a 2 s clip and 2 s into a 4 s one.
  if (const AnimationClip* o = FindClipOverride(s.name)) return o->length;
  return s.length;
}

void AnimatorHandle::Play(const std::string& state) { Play(state, -1, kKeepTime); }

void AnimatorHandle::Play(const std::string& state, int layer, float normalizedTime) {
  Bind();
  const AnimatorController* c = controller.Get();
  if (!c) {
    Log::Warning(Where() + ": no controller to play \"" + state + "\" on");
    return;
  }
  const int count = static_cast<int>(layers_.size());
  if (layer < -1 || layer >= count) {
    Log::Warning(Where() + ": no layer " + std::to_string(layer) + " to play \"" + state + "\" on");
    return;
  }
  int foundLayer = -1, foundState = -1;
  // With three layers, -1 visits 0, 1 and 2, while layer 2 visits just 2; the first match ends the
  // search.
  for (int l = layer < 0 ? 0 : layer; l < (layer < 0 ? count : layer + 1) && foundLayer < 0; ++l) {
    const auto& states = c->layers[static_cast<std::size_t>(l)].states;
    for (std::size_t s = 0; s < states.size(); ++s)
      if (states[s].name == state) {
        foundLayer = l;
        foundState = static_cast<int>(s);
        break;
      }
  }
  if (foundLayer < 0) {
    Log::Warning(Where() + ": no state \"" + state + "\"" +
                 (layer >= 0 ? " on layer " + std::to_string(layer) : std::string()));
    return;
  }
  LayerState& l = layers_[static_cast<std::size_t>(foundLayer)];
  if (IsKeepTime(normalizedTime)) {
    // Playing the current state again without a time does nothing, so a caller may ask each frame
    // without restarting it.
    if (l.state == foundState) return;
    l.normalizedTime = 0;
  } else {
    l.normalizedTime = normalizedTime;
  }
  l.state = foundState;
}

AnimatorStateInfo AnimatorHandle::GetCurrentAnimatorStateInfo(int layer) const {
  AnimatorStateInfo info;
  const AnimatorController::State* s = StateOf(layer);
  if (!s) return info;
  info.name = s->name;
  // An override replaces the clip's name and length; the state's name and looping stay.
  const AnimationClip* o = FindClipOverride(s->name);
  info.clip = o ? o->name : s->name;
  info.length = o ? o->length : s->length;
  info.loop = s->loop;
  info.normalizedTime = layers_[static_cast<std::size_t>(layer)].normalizedTime;
  return info;
}

void AnimatorHandle::Advance(float dt) {
  Bind();
  // Triggers last one animation update: the transition they would fire consumes them.
  for (auto& [name, p] : params_)
    if (p.type == ParamType::Trigger) p.b = false;

  float rate = speed;
  if (!speedParameter.empty()) {
    auto it = std::find_if(params_.begin(), params_.end(), [&](const auto& p) { return p.first == speedParameter; });
    // Only a Float parameter scales the speed; a missing one or another type leaves it unchanged,
    // without a warning.
    if (it != params_.end() && it->second.type == ParamType::Float) rate *= it->second.f;
  }
  Ref<AnimatorHandle> self(this);
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    // Transitions come before the time step, so a state entered now already moves by this frame's
    // delta.
    FollowTransitions(static_cast<int>(i));
    const AnimatorController::State* s = StateOf(static_cast<int>(i));
    if (!s) continue;
    float& t = layers_[i].normalizedTime;
    const float before = t;
    const float length = ClipLength(*s);
    if (length > 0) {
      // A delta of 0.5 s at rate 2 on a 4 s clip adds 0.25.
      t += dt * rate / length;
    } else if (!s->loop && dt * rate != 0) {
      t = rate > 0 ? 1.f : 0.f;  // a clip without length ends (or rewinds) at once
    }
    // Looping states are left to grow past 1, which lets FireEvents tell one play from the next.
    if (!s->loop) t = std::clamp(t, 0.f, 1.f);
    // Playing backwards or standing still fires no events.
    if (!s->events.empty() && t > before) {
      // Events fire in playback order; a handler may change the animator or destroy its node.
      if (!FireEvents(*s, before, t) || !self) return;
    }
  }

  // Inverse-kinematics pass: this frame's goals come only from the receivers.
  ik_.fill(IKState{});
  if (!node()) return;
  // The receivers are found once per change of the node's components; a pass started from
  // inside a receiver keeps the list the outer pass is walking.
  if (ikVersion_ != node()->componentsVersion() && !inIKPass_) {
    ikVersion_ = node()->componentsVersion();
    ikReceivers_.clear();
    for (auto& c : node()->components())
      if (auto* r = dynamic_cast<AnimatorIKReceiver*>(c.get())) ikReceivers_.push_back({Ref<Component>(c.get()), r});
  }
  if (ikReceivers_.empty()) return;
  inIKPass_ = true;
  for (std::size_t k = 0; k < ikReceivers_.size(); ++k) {
    // An earlier receiver may have destroyed this component; the Ref then gives null and the raw
    // `receiver` pointer is not used.
    Component* c = ikReceivers_[k].component.Get();
    if (!c || !c->isActiveAndEnabled()) continue;
    ikReceivers_[k].receiver->AnimatorIK(0);
    // The members are gone by then, so the flag is not reset on this way out.
    if (!self) return;
  }
  inIKPass_ = false;
}

// Takes the first transition whose parameter has the wanted value, one step per call: a chain from
// A over B to C needs two calls. A transition whose parameter is unknown is passed over.
void AnimatorHandle::FollowTransitions(int layer) {
  const AnimatorController::State* s = StateOf(layer);
  if (!s) return;
  for (const AnimatorController::Transition& tr : s->transitions) {
    const Param* p = nullptr;
    for (const auto& [n, param] : params_)
      if (n == tr.parameter) p = &param;
    if (p && p->b == tr.value) {
      // An explicit 0 starts the target at its beginning, even when it is already the current
      // state.
      Play(tr.to, layer, 0.f);
      return;
    }
  }
}

// The span is open at `from` and closed at `to`, so an event on the border of two frames fires in
// the earlier one and not again in the later.
bool AnimatorHandle::FireEvents(const AnimatorController::State& s, float from, float to) {
  Ref<AnimatorHandle> self(this);
  // Every play the time passed through: its whole part counts the loops.
  const float firstLoop = std::floor(from);
  // From 0.9 to 1.2 with events at 0.1 and 0.95, play 0 fires 0.95 and skips 0.1; play 1 fires the
  // one at 1.1 and leaves 1.95 for later.
  for (float loop = firstLoop; loop <= std::floor(to); loop += 1.f) {
    for (const AnimatorController::Event& e : s.events) {
      const float at = loop + e.time;
      // An event on the very start of a play fires when that play begins, not when it ends.
      if (!(at > from || (from == 0 && at == 0)) || at > to) continue;
      // An earlier handler may have taken the node away; returning false also stops the rest of
      // the caller's Advance.
      if (!node()) return false;
      Engine::Current().SendNamedMessage(*node(), e.function, {}, true);
      if (!self) return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Humanoid and inverse kinematics

SceneNode* AnimatorHandle::GetBoneTransform(const std::string& bone) const {
  return node() && !bone.empty() ? node()->FindDeep(bone) : nullptr;
}

namespace {
// Gives -1 for a value outside the four goals; setters then do nothing and getters return neutral
// values.
int GoalIndex(IKGoal g) {
  int i = static_cast<int>(g);
  return i >= 0 && i < 4 ? i : -1;
}
}  // namespace

// Advance empties the goals before asking the receivers, so a goal has to be set again in each
// pass to last.
void AnimatorHandle::SetIKPosition(IKGoal goal, const glm::vec3& position) {
  if (int i = GoalIndex(goal); i >= 0) ik_[static_cast<std::size_t>(i)].position = position;
}
void AnimatorHandle::SetIKRotation(IKGoal goal, const glm::quat& rotation) {
  if (int i = GoalIndex(goal); i >= 0) ik_[static_cast<std::size_t>(i)].rotation = rotation;
}
void AnimatorHandle::SetIKPositionWeight(IKGoal goal, float weight) {
  if (int i = GoalIndex(goal); i >= 0) ik_[static_cast<std::size_t>(i)].positionWeight = std::clamp(weight, 0.f, 1.f);
}
void AnimatorHandle::SetIKRotationWeight(IKGoal goal, float weight) {
  if (int i = GoalIndex(goal); i >= 0) ik_[static_cast<std::size_t>(i)].rotationWeight = std::clamp(weight, 0.f, 1.f);
}
glm::vec3 AnimatorHandle::GetIKPosition(IKGoal goal) const {
  int i = GoalIndex(goal);
  return i >= 0 ? ik_[static_cast<std::size_t>(i)].position : glm::vec3(0.f);
}
glm::quat AnimatorHandle::GetIKRotation(IKGoal goal) const {
  int i = GoalIndex(goal);
  // glm takes w first, so this is the identity rotation.
  return i >= 0 ? ik_[static_cast<std::size_t>(i)].rotation : glm::quat(1.f, 0.f, 0.f, 0.f);
}
float AnimatorHandle::GetIKPositionWeight(IKGoal goal) const {
  int i = GoalIndex(goal);
  return i >= 0 ? ik_[static_cast<std::size_t>(i)].positionWeight : 0.f;
}
float AnimatorHandle::GetIKRotationWeight(IKGoal goal) const {
  int i = GoalIndex(goal);
  return i >= 0 ? ik_[static_cast<std::size_t>(i)].rotationWeight : 0.f;
}

// ---------------------------------------------------------------------------------------------
// Clip overrides

void AnimatorHandle::OverrideClip(const std::string& original, const AnimationClip& clip) {
  // The check just warns: an unknown name is stored all the same, and without a controller there
  // is nothing to check against.
  if (const AnimatorController* c = controller.Get()) {
    bool known = false;
    for (const auto& layer : c->layers)
      for (const auto& s : layer.states) known = known || s.name == original;
    if (!known) Log::Warning(Where() + ": no state \"" + original + "\" to override");
  }
  for (auto& o : clipOverrides)
    if (o.original == original) {
      // Replacing in place avoids a second entry for the name, which FindClipOverride would not
      // reach.
      o.clip = clip;
      return;
    }
  clipOverrides.push_back(ClipOverride{original, clip});
}

void AnimatorHandle::ClearClipOverride(const std::string& original) {
  std::erase_if(clipOverrides, [&](const ClipOverride& o) { return o.original == original; });
}

// The pointer leads into `clipOverrides`, so it holds only until the list changes.
const AnimationClip* AnimatorHandle::FindClipOverride(const std::string& original) const {
  for (const auto& o : clipOverrides)
    if (o.original == original) return &o.clip;
  return nullptr;
}

}  // namespace campus
