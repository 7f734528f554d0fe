#pragma once
// SceneEvent: an ordered list of calls configured in the scene, fired all at once.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/reflect.h"

namespace campus {

/// One configured call: a target (component or node) and an operation name, or a class-level
/// operation "Type.op" without a target; at most one argument. A `dynamic` call takes the
/// argument the event is raised with (a slider's value, a toggle's state) instead of its stored
/// one; the other calls keep their stored arguments beside it.
struct SceneCall {
  Ref<Object> target;
  std::string op;
  Arg arg;
  bool isStatic = false;
  bool dynamic = false;
};

/// An event of the scene: its configured calls plus listeners added by code.
class SceneEvent {
 public:
  std::vector<SceneCall> calls;

  /// Fires every call in order (calls whose target is gone are skipped), then the listeners as
  /// they stand when firing begins. An event raised again while it is being raised (a button
  /// that presses itself, two that press each other) is refused with an error in the log naming
  /// the call that raised it, so a wiring cycle cannot recurse without end.
  void Invoke() const { Invoke(Arg()); }
  /// The same, raised with a run-time argument for the dynamic calls (none: they use their
  /// stored one).
  void Invoke(const Arg& runtime) const;
  void AddListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }

 private:
  std::vector<std::function<void()>> listeners_;
};

template <>
struct Codec<SceneEvent> {
  static std::string Name() { return "event"; }
  static bool Decode(SceneEvent& v, const json& j, RefResolver& refs, DecodeError& err);
  static void Encode(const SceneEvent& v, json& out);
  static void Clone(SceneEvent& dst, const SceneEvent& src, const RemapFn& remap);
};

}  // namespace campus
