/*
 * Moves, turns and scales scene nodes over time. The Tween functions pass requests to the current
 * engine's TweenSystem, which queues them in tweens_; LateFrame then ages each one, calls Begin
 * once its delay is over and Apply on every frame it runs. Start values are read in Begin rather
 * than when the tween is added, so a delayed tween starts from wherever the node is by then. Ended
 * tweens are only marked dead and are removed at the end of LateFrame, which keeps indices valid
 * while completion messages start or stop other tweens.
 */
#include "platform/world/tween.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <tweeny/easing.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace campus {

namespace {
// The initialiser runs during static initialisation and hands the engine a factory for the system;
// the variable exists only to trigger it.
[[maybe_unused]] const bool registered = [] {
  Engine::RegisterSystemType([] { return std::make_unique<TweenSystem>(); });
  return true;
}();

// Absorbs the rounding of frame deltas summed over many frames (far below one frame).
constexpr double kTimeEpsilon = 1e-5;

using Kind = TweenSystem::Kind;

// Kinds in one family write the same property of a node, so Begin lets only one started tween per
// family and node live on. MoveTo and MoveBy compete, while MoveTo and ScaleTo run side by side.
int Family(Kind k) {
  switch (k) {
    case Kind::MoveTo:
    case Kind::MoveBy: return 0;
    case Kind::RotateTo:
    case Kind::RotateBy: return 1;
    case Kind::ScaleTo: return 2;
  }
  return -1;
}

// Scale is read and written locally whatever `local` says.
glm::vec3 Read(const SceneNode& n, Kind k, bool local) {
  switch (Family(k)) {
    case 0: return local ? n.localPosition() : n.position();
    case 1: return local ? n.localEulerAngles() : n.eulerAngles();
    default: return n.localScale();
  }
}

void Write(SceneNode& n, Kind k, bool local, const glm::vec3& v) {
  switch (Family(k)) {
    case 0: local ? n.SetLocalPosition(v) : n.SetPosition(v); break;
    case 1: local ? n.SetLocalEulerAngles(v) : n.SetEulerAngles(v); break;
    default: n.SetLocalScale(v); break;
  }
}

/// The signed turn in (-180, 180] that takes angle `from` to angle `to` (degrees).
float ShortTurn(float from, float to) {
  // From 350 to 10 the remainder is -340, which becomes +20; from 10 to 350 it is 340, which
  // becomes -20.
  float d = std::fmod(to - from, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d <= -180.f) d += 360.f;
  return d;
}

const char* KindName(Kind k) {
  switch (k) {
    case Kind::MoveTo: return "MoveTo";
    case Kind::MoveBy: return "MoveBy";
    case Kind::RotateTo: return "RotateTo";
    case Kind::RotateBy: return "RotateBy";
    case Kind::ScaleTo: return "ScaleTo";
  }
  return "?";
}

void Start(SceneNode* node, Kind kind, const TweenArgs& args) {
  if (!node) {
    Log::Warning(std::string("Tween.") + KindName(kind) + ": no node to tween");
    return;
  }
  // Without a current engine or system the request is dropped silently.
  if (TweenSystem* s = TweenSystem::Current()) s->Add(*node, kind, args);
}
}  // namespace

bool TweenArgs::operator==(const TweenArgs& o) const {
  return x == o.x && y == o.y && z == o.z && time == o.time && delay == o.delay && isLocal == o.isLocal &&
         easetype == o.easetype && looptype == o.looptype && oncomplete == o.oncomplete &&
         oncompletetarget.RawId() == o.oncompletetarget.RawId();
}

// Apply calls this with the range 0 to 1 and uses the result as a blend factor. The back and
// elastic curves overshoot, so the factor can leave that range. A value outside the enum falls
// through to linear.
float Ease(EaseType ease, float p, float from, float to) {
  using E = tweeny::easing;
  switch (ease) {
    case EaseType::linear: return E::linear.run(p, from, to);
    case EaseType::easeInQuad: return E::quadraticIn.run(p, from, to);
    case EaseType::easeOutQuad: return E::quadraticOut.run(p, from, to);
    case EaseType::easeInOutQuad: return E::quadraticInOut.run(p, from, to);
    case EaseType::easeInCubic: return E::cubicIn.run(p, from, to);
    case EaseType::easeOutCubic: return E::cubicOut.run(p, from, to);
    case EaseType::easeInOutCubic: return E::cubicInOut.run(p, from, to);
    case EaseType::easeInQuart: return E::quarticIn.run(p, from, to);
    case EaseType::easeOutQuart: return E::quarticOut.run(p, from, to);
    case EaseType::easeInOutQuart: return E::quarticInOut.run(p, from, to);
    case EaseType::easeInQuint: return E::quinticIn.run(p, from, to);
    case EaseType::easeOutQuint: return E::quinticOut.run(p, from, to);
    case EaseType::easeInOutQuint: return E::quinticInOut.run(p, from, to);
    case EaseType::easeInSine: return E::sinusoidalIn.run(p, from, to);
    case EaseType::easeOutSine: return E::sinusoidalOut.run(p, from, to);
    case EaseType::easeInOutSine: return E::sinusoidalInOut.run(p, from, to);
    case EaseType::easeInExpo: return E::exponentialIn.run(p, from, to);
    case EaseType::easeOutExpo: return E::exponentialOut.run(p, from, to);
    case EaseType::easeInOutExpo: return E::exponentialInOut.run(p, from, to);
    case EaseType::easeInCirc: return E::circularIn.run(p, from, to);
    case EaseType::easeOutCirc: return E::circularOut.run(p, from, to);
    case EaseType::easeInOutCirc: return E::circularInOut.run(p, from, to);
    case EaseType::easeInBounce: return E::bounceIn.run(p, from, to);
    case EaseType::easeOutBounce: return E::bounceOut.run(p, from, to);
    case EaseType::easeInOutBounce: return E::bounceInOut.run(p, from, to);
    case EaseType::easeInBack: return E::backIn.run(p, from, to);
    case EaseType::easeOutBack: return E::backOut.run(p, from, to);
    case EaseType::easeInOutBack: return E::backInOut.run(p, from, to);
    case EaseType::easeInElastic: return E::elasticIn.run(p, from, to);
    case EaseType::easeOutElastic: return E::elasticOut.run(p, from, to);
    case EaseType::easeInOutElastic: return E::elasticInOut.run(p, from, to);
  }
  return E::linear.run(p, from, to);
}

// ---------------------------------------------------------------------------------------------
// Tween

void Tween::MoveTo(SceneNode* node, const TweenArgs& args) { Start(node, Kind::MoveTo, args); }
void Tween::MoveBy(SceneNode* node, const TweenArgs& args) { Start(node, Kind::MoveBy, args); }
void Tween::RotateTo(SceneNode* node, const TweenArgs& args) { Start(node, Kind::RotateTo, args); }
void Tween::RotateBy(SceneNode* node, const TweenArgs& args) { Start(node, Kind::RotateBy, args); }
void Tween::ScaleTo(SceneNode* node, const TweenArgs& args) { Start(node, Kind::ScaleTo, args); }

void Tween::Stop(SceneNode* node) {
  if (TweenSystem* s = TweenSystem::Current(); s && node) s->Stop(*node);
}

std::size_t Tween::Count(const SceneNode* node) {
  TweenSystem* s = TweenSystem::Current();
  return s && node ? s->Count(*node) : 0;
}

std::optional<TweenStatus> Tween::Status(const SceneNode* node) {
  TweenSystem* s = TweenSystem::Current();
  return s && node ? s->Status(*node) : std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// TweenSystem

TweenSystem* TweenSystem::Current() {
  return Engine::HasCurrent() ? Engine::Current().GetSystem<TweenSystem>() : nullptr;
}

void TweenSystem::Add(SceneNode& node, Kind kind, const TweenArgs& args) {
  Running t;
  t.node = Ref<SceneNode>(&node);
  t.nodeId = node.Id();
  t.kind = kind;
  t.args = args;
  // Written as a negated comparison so that NaN, which fails every comparison, is replaced by 0
  // too.
  if (!(t.args.time >= 0) || !(t.args.delay >= 0)) {
    Log::Warning("Tween." + std::string(KindName(kind)) + " on " + node.Path() +
                 ": time and delay must not be negative; using 0");
    if (!(t.args.time >= 0)) t.args.time = 0;
    if (!(t.args.delay >= 0)) t.args.delay = 0;
  }
  // LateFrame skips a tween during this frame, so its time starts counting with the next one.
  t.createdFrame = Engine::Current().time.frameCount;
  tweens_.push_back(std::move(t));
}

void TweenSystem::Stop(const SceneNode& node) {
  // Marking instead of erasing lets a completion message call Stop while LateFrame is still
  // walking the list. No completion message is sent for a stopped tween.
  for (auto& t : tweens_)
    if (t.nodeId == node.Id()) t.dead = true;
}

std::size_t TweenSystem::Count(const SceneNode& node) const {
  return static_cast<std::size_t>(std::count_if(tweens_.begin(), tweens_.end(), [&](const Running& t) {
    return !t.dead && t.nodeId == node.Id() && t.node.Get();
  }));
}

// Reports the first live tween in the order they were added. With delay 1, time 2 and 1.5 s
// elapsed, untilStart is 0 and untilEnd is 1.5.
std::optional<TweenStatus> TweenSystem::Status(const SceneNode& node) const {
  for (const Running& t : tweens_) {
    if (t.dead || t.nodeId != node.Id() || !t.node.Get()) continue;
    TweenStatus s;
    s.args = t.args;
    s.untilStart = std::max(0.0, static_cast<double>(t.args.delay) - t.elapsed);
    s.untilEnd = std::max(0.0, static_cast<double>(t.args.delay) + t.args.time - t.elapsed);
    return s;
  }
  return std::nullopt;
}

// Settles conflicts, then fixes the start and end values. The caller must have checked that the
// node still exists, and must check `dead` afterwards, because a duplicate of a running tween is
// dropped here.
void TweenSystem::Begin(std::size_t index) {
  Running& t = tweens_[index];
  for (std::size_t j = 0; j < tweens_.size(); ++j) {
    Running& o = tweens_[j];
    // Tweens still waiting for their delay are left alone; they settle the matter when their own
    // turn comes.
    if (j == index || o.dead || !o.started || o.nodeId != t.nodeId || Family(o.kind) != Family(t.kind)) continue;
    if (o.kind == t.kind && o.args == t.args) {
      t.dead = true;  // the same tween is already running: keep that one
      return;
    }
    o.dead = true;
  }
  t.started = true;
  const glm::vec3 current = Read(*t.node, t.kind, t.args.isLocal);
  t.from = current;
  // Axes without a value keep their end equal to their start.
  t.to = current;
  const std::optional<float>* axes[3] = {&t.args.x, &t.args.y, &t.args.z};
  for (int a = 0; a < 3; ++a) {
    if (!axes[a]->has_value()) continue;
    const float v = **axes[a];
    switch (t.kind) {
      case Kind::MoveTo:
      case Kind::ScaleTo: t.to[a] = v; break;
      case Kind::MoveBy:
      case Kind::RotateBy: t.to[a] = current[a] + v; break;
      // The end may lie outside 0 to 360: turning from 350 to 10 ends at 370, so the blend passes
      // through 360 instead of swinging back through 180.
      case Kind::RotateTo: t.to[a] = current[a] + ShortTurn(current[a], v); break;
    }
  }
}

void TweenSystem::Apply(Running& t, float progress) const {
  SceneNode* n = t.node.Get();
  if (!n) return;
  float e;
  if (progress >= 1) {
    // The end of a pass skips the easing curve, so the exact factor does not depend on its
    // rounding.
    e = t.reverse ? 0.f : 1.f;
  } else {
    // A reversed pass walks the same curve backwards: easeInQuad at progress 0.25 is evaluated at
    // 0.75 and gives 0.5625.
    e = Ease(t.args.easetype, t.reverse ? 1.f - progress : progress, 0.f, 1.f);
  }
  glm::vec3 v;
  // Factors of exactly 1 and 0 pick the stored value, since the blend could miss it by a rounding
  // error.
  for (int a = 0; a < 3; ++a) v[a] = e == 1.f ? t.to[a] : e == 0.f ? t.from[a] : t.from[a] + (t.to[a] - t.from[a]) * e;
  if (Family(t.kind) == 1) {
    // Rotations are written whole from the start angles, so Euler read-back never flips an axis.
    Write(*n, t.kind, t.args.isLocal, v);
    return;
  }
  // Reading the current value first leaves the axes this tween was not given to whatever else
  // moves the node.
  glm::vec3 out = Read(*n, t.kind, t.args.isLocal);
  if (t.args.x) out.x = v.x;
  if (t.args.y) out.y = v.y;
  if (t.args.z) out.z = v.z;
  Write(*n, t.kind, t.args.isLocal, out);
}

void TweenSystem::LateFrame(float dt) {
  Engine& engine = Engine::Current();
  const std::int64_t frame = engine.time.frameCount;
  const std::size_t count = tweens_.size();  // tweens started by completions wait for the next frame
  for (std::size_t i = 0; i < count; ++i) {
    {
      Running& t = tweens_[i];
      if (t.dead) continue;
      SceneNode* node = t.node.Get();
      if (!node) {
        t.dead = true;
        continue;
      }
      // On an inactive node elapsed stands still, so the tween is paused and goes on when the node
      // is active again.
      if (t.createdFrame == frame || !node->activeInHierarchy()) continue;
      t.elapsed += dt;
      if (t.elapsed + kTimeEpsilon < t.args.delay) continue;
      if (!t.started) {
        Begin(i);
        if (tweens_[i].dead) continue;
      }
    }
    // The tween is looked up by index in each round because a completion message may add tweens,
    // and a growing vector invalidates references.
    Running& t = tweens_[i];
    // With delay 1, time 2 and 2 s elapsed, run is 1 and the progress 0.5. A time of 0 goes
    // straight to the end of the pass.
    const double run = t.elapsed - t.args.delay;
    if (t.args.time > 0 && run + kTimeEpsilon < t.args.time) {
      Apply(t, static_cast<float>(run / t.args.time));
      continue;
    }
    // The pass is over: land exactly on its end, loop or end, then call back.
    Apply(t, 1.f);
    // The name and receiver are copied out before the message is sent, as the receiver may start
    // tweens and so move the storage behind `t`. Without a target of its own, the message goes to
    // the tweened node.
    const std::string op = t.args.oncomplete;
    const Ref<SceneNode> target = t.args.oncompletetarget.RawId() != 0 ? t.args.oncompletetarget : t.node;
    if (t.args.looptype == LoopType::pingPong) {
      t.reverse = !t.reverse;
      // The overshoot is carried into the way back: with time 2, a run of 2.1 leaves 0.1. The
      // delay is subtracted again on every pass, so it is waited out before each one. Begin is not
      // repeated, so both ends stay fixed.
      t.elapsed = std::max(0.0, run - t.args.time);
    } else {
      // Set before the message goes out, so a receiver that calls Count or Status no longer sees
      // this tween.
      t.dead = true;
    }
    if (!op.empty())
      if (SceneNode* receiver = target.Get()) engine.SendNamedMessage(*receiver, op, Arg{}, false);
  }
  std::erase_if(tweens_, [](const Running& t) { return t.dead; });
}

}  // namespace campus
