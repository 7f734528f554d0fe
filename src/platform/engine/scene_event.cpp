/*
 * Fires the configured calls and code listeners of a SceneEvent, and converts the calls to and
 * from JSON. Decode checks target, operation and argument of each call up front, while Invoke
 * looks the target up again at firing time because it may be gone by then. A thread-local list of
 * the events in progress lets Invoke refuse an event raised from within itself and name the call
 * to blame. Listeners are left out of decoding, encoding and cloning.
 */
#include "platform/engine/scene_event.h"

#include <nlohmann/json.hpp>

#include "platform/engine/log.h"

namespace campus {

namespace {

// The events being raised on this thread, innermost last, each with the call it is making (null
// while its listeners run). A raise of an event already on this list would go round the cycle
// without end, so it is refused.
struct Raising {
  const SceneEvent* event;
  const SceneCall* call;
};
thread_local std::vector<Raising> raising;

// Keeps an event on the raising list for the length of one Invoke. It remembers an index because a
// nested raise can grow the vector and move its entries. With one event already in progress,
// depth_ is 1: the new entry is raising[1], and the destructor shrinks the list back to 1.
class RaisingScope {
 public:
  explicit RaisingScope(const SceneEvent* event) : depth_(raising.size()) { raising.push_back({event, nullptr}); }
  ~RaisingScope() { raising.resize(depth_); }
  RaisingScope(const RaisingScope&) = delete;
  RaisingScope& operator=(const RaisingScope&) = delete;
  void Calling(const SceneCall* call) { raising[depth_].call = call; }

 private:
  std::size_t depth_;
};

// Names the call that raised the event again: its target and operation.
std::string ReentrantCaller() {
  // The last entry is the raise now running, so its call is the culprit. If A calls B and B calls
  // A again, the list is A, B and the call reported is B's.
  const SceneCall* call = raising.empty() ? nullptr : raising.back().call;
  if (!call) return "a listener";
  if (call->isStatic) return call->op;
  Object* target = call->target.Get();
  return (target ? detail::RefToString(target) : std::string("a destroyed object")) + "." + call->op;
}

}  // namespace

void SceneEvent::Invoke(const Arg& runtime) const {
  for (const Raising& r : raising) {
    if (r.event == this) {
      Log::Error("SceneEvent: " + ReentrantCaller() +
                 " raises an event that is already being raised; refused");
      return;
    }
  }
  RaisingScope scope(this);
  // Take the calls and listeners as they stand now: a call that changes this event affects the
  // next firing only.
  std::vector<SceneCall> callsNow = calls;
  // The loops below read only these copies, so a call may edit or clear the event's own lists
  // without invalidating the iteration.
  std::vector<std::function<void()>> listenersNow = listeners_;
  for (const SceneCall& c : callsNow) {
    // Raised with 0.5 and a stored argument of 1, a dynamic call gets 0.5 and a plain one gets 1;
    // raised with none, both get 1.
    const Arg& arg = c.dynamic && !runtime.IsNone() ? runtime : c.arg;
    std::string reason;
    if (c.isStatic) {
      scope.Calling(&c);
      if (!InvokeStaticOp(c.op, arg, reason)) Log::Error("SceneEvent call " + c.op + " failed: " + reason);
      continue;
    }
    // Looked up just before the call, since an earlier call in the same list may have destroyed
    // this target.
    Object* target = c.target.Get();
    if (!target) continue;
    scope.Calling(&c);
    if (!InvokeOp(target, c.op, arg, reason)) Log::Error("SceneEvent call " + c.op + " failed: " + reason);
  }
  // Without this, an event raised again by a listener would be blamed on the last configured call.
  scope.Calling(nullptr);
  for (auto& fn : listenersNow) fn();
}

// Builds the calls in a local list and stores it only at the end, so a failure at any entry leaves
// v unchanged. Error paths combine index and key, as in "[2].op" for the third call. A null
// decodes to no calls.
bool Codec<SceneEvent>::Decode(SceneEvent& v, const json& j, RefResolver& refs, DecodeError& err) {
  if (j.is_null()) {
    v.calls.clear();
    return true;
  }
  if (!j.is_array()) return err.reason = "expected an array of calls, got " + detail::Excerpt(j), false;
  std::vector<SceneCall> calls;
  for (std::size_t i = 0; i < j.size(); ++i) {
    const json& c = j[i];
    std::string at = "[" + std::to_string(i) + "]";
    if (!c.is_object()) return err.path = at, err.reason = "expected a call {target, op, arg}", false;
    for (auto it = c.begin(); it != c.end(); ++it)
      if (it.key() != "target" && it.key() != "op" && it.key() != "arg" && it.key() != "dynamic")
        return err.path = at + "." + detail::Excerpt(it.key()), err.reason = "unknown key of a call", false;
    if (!c.contains("op") || !c["op"].is_string())
      return err.path = at + ".op", err.reason = "a call needs an operation name", false;
    if (c.contains("dynamic") && !c["dynamic"].is_boolean())
      return err.path = at + ".dynamic", err.reason = "expected true or false, got " + detail::Excerpt(c["dynamic"]), false;
    SceneCall call;
    std::string reason;
    call.op = c["op"].get<std::string>();
    call.dynamic = c.contains("dynamic") && c["dynamic"].get<bool>();
    const OpInfo* op = nullptr;
    // The name is split at its first dot: "Game.Reset" looks up the type Game and then its
    // operation Reset, which must be class-level.
    if (!c.contains("target") || c["target"].is_null()) {
      // A class-level operation: "Type.op".
      const std::size_t dot = call.op.find('.');
      const TypeInfo* type = dot == std::string::npos ? nullptr : TypeRegistry::Find(call.op.substr(0, dot));
      if (!type)
        return err.path = at + ".target",
               err.reason = "a call needs a target \"/path:Type\" or a class-level operation \"Type.op\"", false;
      op = type->FindOp(call.op.substr(dot + 1));
      if (!op || !op->isStatic)
        return err.path = at + ".op", err.reason = type->name + " has no class-level operation " + detail::Excerpt(call.op.substr(dot + 1)),
               false;
      call.isStatic = true;
    } else {
      if (!c["target"].is_string())
        return err.path = at + ".target", err.reason = "a call needs a target \"/path:Type\"", false;
      Object* target = refs.ResolvePath(c["target"].get<std::string>(), reason);
      if (!target) return err.path = at + ".target", err.reason = reason, false;
      call.target = Ref<Object>(target);
      op = target->GetType().FindOp(call.op);
      if (!op) return err.path = at + ".op", err.reason = target->GetType().name + " has no operation " + detail::Excerpt(call.op), false;
    }
    if (c.contains("arg") && !ArgFromJson(c["arg"], refs, call.arg, reason))
      return err.path = at + ".arg", err.reason = reason, false;
    // Both branches above return when the lookup fails, so op is not null here. A dynamic flag is
    // refused as well, because it would pass the raised value to an operation that takes none.
    if (op->argKind == ArgKind::None && (!call.arg.IsNone() || call.dynamic))
      return err.path = at + (call.dynamic ? ".dynamic" : ".arg"), err.reason = detail::Excerpt(call.op) + " takes no argument", false;
    // A stored argument the operation cannot take fails here, not when the event is raised.
    if (!call.arg.IsNone() && !ArgFits(*op, call.arg, reason))
      return err.path = at + ".arg", err.reason = reason, false;
    calls.push_back(std::move(call));
  }
  v.calls = std::move(calls);
  return true;
}

// Leaves out what Decode assumes by default: a class-level call gets no target key, and dynamic
// and arg are written only when set.
void Codec<SceneEvent>::Encode(const SceneEvent& v, json& out) {
  json a = json::array();
  for (const SceneCall& c : v.calls) {
    json o = json::object();
    if (!c.isStatic) {
      Object* t = c.target.Get();
      o["target"] = t ? json(detail::RefToString(t)) : json(nullptr);
    }
    o["op"] = c.op;
    if (c.dynamic) o["dynamic"] = true;
    if (!c.arg.IsNone()) c.arg.ToJson(o["arg"]);
    a.push_back(o);
  }
  out = std::move(a);
}

// Copies the calls, then sends each live target and object argument through remap, so the copy
// refers to whatever objects remap returns. The listeners of dst stay as they were.
void Codec<SceneEvent>::Clone(SceneEvent& dst, const SceneEvent& src, const RemapFn& remap) {
  dst.calls = src.calls;
  for (SceneCall& c : dst.calls) {
    if (Object* t = c.target.Get()) c.target = Ref<Object>(remap(t));
    if (Object* a = c.arg.AsObject()) c.arg = Arg::FromObject(remap(a));
  }
}

}  // namespace campus
