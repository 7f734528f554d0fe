/*
 * Drives the test game's counter, timer, device panel and trigger probe, each reporting what it
 * does through log lines. The macro blocks list the fields and operations of each type, and the
 * methods follow. The counter and the launch count live in the store, so they carry over from one
 * run to the next, while ticks and trigger counts stay in their components.
 */
#include "app/testing/mini_components.h"

#include "app/lib/doc_types.h"
#include "platform/engine/engine.h"

#if __has_include("platform/packages/analytics_sdk.h")
#include "platform/packages/analytics_sdk.h"
// Set only when the analytics header can be found, so the file also builds without that package.
#define CAMPUS_MINI_HAS_ANALYTICS 1
#endif

namespace campus::mini {

CAMPUS_DEFINE_TYPE_AS(MiniCounter, MiniCounter) {
  CAMPUS_FIELD(count);
  CAMPUS_FIELD(prefix);
  CAMPUS_FIELD(label);
  CAMPUS_OP(Increment);
  CAMPUS_OP(Add);
  CAMPUS_OP(ResetCount);
  CAMPUS_STATIC_OP(Note);
}

CAMPUS_DEFINE_TYPE_AS(MiniTicker, MiniTicker) {
  CAMPUS_FIELD(interval);
  CAMPUS_FIELD(realtime);
  CAMPUS_FIELD(maxTicks);
  CAMPUS_FIELD(ticks);
  CAMPUS_FIELD(label);
  CAMPUS_FIELD(onTick);
  CAMPUS_OP(Tick);
}

CAMPUS_DEFINE_TYPE_AS(MiniDevice, MiniDevice) {
  CAMPUS_FIELD(url);
  CAMPUS_FIELD(lastRoll);
  CAMPUS_OP(OpenPage);
  CAMPUS_OP(SetTimeScale);
  CAMPUS_OP(LoadScene);
  CAMPUS_OP(Quit);
  CAMPUS_OP(Roll);
  CAMPUS_OP(LogEvent);
}

CAMPUS_DEFINE_TYPE_AS(MiniTriggerProbe, MiniTriggerProbe) { CAMPUS_FIELD(inside); }

// The component reference lists these apart, as the test game's own.
const bool testOnlyTypesMarked =
    (app::MarkTestOnlyTypes({"MiniCounter", "MiniDevice", "MiniTicker", "MiniTriggerProbe"}), true);

// --- MiniCounter

void MiniCounter::Created() {
  ++*createdInProcess;
  // The count already in the field is the fallback when the store holds no value.
  count = Store().GetInt("mini.count", count);
  Log::Info("MiniCounter: created " + std::to_string(*createdInProcess) + " in this process, count " +
            std::to_string(count));
  Show();
}

void MiniCounter::Increment() { Add(1); }

void MiniCounter::Note(const std::string& text) { Log::Info("MiniCounter: note " + text); }

void MiniCounter::Add(int amount) {
  count += amount;
  Store().SetInt("mini.count", count);
  Log::Info("MiniCounter: count " + std::to_string(count));
  Show();
}

// Deletes the key instead of storing 0, so the next creation starts from the field's own initial
// count again.
void MiniCounter::ResetCount() {
  count = 0;
  Store().DeleteKey("mini.count");
  Show();
}

void MiniCounter::Show() {
  if (TextLabel* l = label.Get()) l->SetText(prefix + std::to_string(count));
}

// --- MiniTicker

void MiniTicker::Enabled() { StartRoutine(Run()); }

// Waits before each tick, so the first one comes a full interval after enabling. The limit is
// tested against the shared `ticks` field, which is not reset here: with maxTicks 3, one direct
// call to Tick leaves two for this loop, and enabling again after the third adds none.
Routine MiniTicker::Run() {
  while (maxTicks <= 0 || ticks < maxTicks) {
    if (realtime) co_await waitRealtime(interval);
    else co_await wait(interval);
    Tick();
  }
}

void MiniTicker::Tick() {
  ++ticks;
  Log::Info("MiniTicker " + node()->name + ": tick " + std::to_string(ticks));
  if (TextLabel* l = label.Get()) l->SetText("Ticks: " + std::to_string(ticks));
  // Invoked last, so handlers find the count and label already updated.
  onTick.Invoke();
}

// --- MiniDevice

void MiniDevice::Started() {
  const int launches = Store().GetInt("mini.launches") + 1;
  Store().SetInt("mini.launches", launches);
  Log::Info("MiniDevice: launch " + std::to_string(launches));
}

void MiniDevice::OpenPage() { engine().device.OpenURL(url); }
void MiniDevice::SetTimeScale(float scale) { engine().SetTimeScale(scale); }
void MiniDevice::LoadScene(int buildIndex) { engine().LoadScene(buildIndex); }
void MiniDevice::Quit() { engine().device.Quit(); }

void MiniDevice::Roll() {
  lastRoll = engine().device.RangeInt(0, 1000000);
  Log::Info("MiniDevice: roll " + std::to_string(lastRoll));
}

void MiniDevice::LogEvent(std::string name) {
#ifdef CAMPUS_MINI_HAS_ANALYTICS
  AnalyticsSdk::LogEvent(name);
#endif
  // Written with or without the analytics package, so a scenario can check the event in either
  // build.
  Log::Info("MiniDevice: event " + name);
}

void MiniDevice::AppPaused(bool paused) { Log::Info(std::string("MiniDevice: paused ") + (paused ? "true" : "false")); }
void MiniDevice::AppQuitting() { Log::Info("MiniDevice: quitting"); }

// --- MiniTriggerProbe

void MiniTriggerProbe::TriggerEntered(Collider& other) {
  // Counts overlaps, not a yes or no: two colliders entering give 2, and one leaving gives 1.
  ++inside;
  Log::Info("MiniTriggerProbe " + node()->name + ": entered " + other.node()->name);
}

void MiniTriggerProbe::TriggerExited(Collider& other) {
  --inside;
  Log::Info("MiniTriggerProbe " + node()->name + ": exited " + other.node()->name);
}

}  // namespace campus::mini
