// Routine and InvokeLater timing: quantised to frames, game time vs real time, lifetime.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"

using namespace campus;

namespace {

class Host : public Component {
  CAMPUS_TYPE(Host, Component)

 public:
  std::vector<std::string> marks;
  int beeps = 0;
  void Beep() { ++beeps; }
  void Mark(const std::string& m) { marks.push_back(m + "@" + std::to_string(Engine::Current().time.frameCount)); }

  Routine GameWait(double s) {
    Mark("start");
    co_await wait(s);
    Mark("game");
  }
  Routine RealWait(double s) {
    co_await waitRealtime(s);
    Mark("real");
  }
  Routine Until(bool* flag) {
    co_await waitUntil([flag] { return *flag; });
    Mark("until");
  }
  Routine Frames() {
    co_await nextFrame();
    Mark("f1");
    co_await wait(0);
    Mark("f2");
  }
  // Starts `count` routines from inside itself (the engine's list grows under it), each
  // waiting a frame more than the one before, then stops itself at its next resume.
  Routine Spawner(int count) {
    for (int i = 0; i < count; ++i) StartRoutine(Waits(i + 1));
    Mark("spawned");
    co_await nextFrame();
    StopAllRoutines();
    Mark("after stop");
  }
  Routine Waits(int frames) {
    for (int i = 0; i < frames; ++i) co_await nextFrame();
    Mark("done" + std::to_string(frames));
  }
  // Starts `count` routines that wait a frame each (moving the engine's list under it), then
  // waits `seconds` itself.
  Routine SpawnThenWait(int count, double seconds) {
    for (int i = 0; i < count; ++i) StartRoutine(Waits(1));
    co_await wait(seconds);
    Mark("waited");
  }
  Routine Throws() {
    co_await nextFrame();
    throw std::runtime_error("boom");
  }
};

CAMPUS_DEFINE_TYPE(Host) { CAMPUS_OP(Beep); }

constexpr float kFrame = 1.f / 60;

TEST(RoutineTest, StartRunsToFirstWaitAndWaitsAreQuantisedToFrames) {
  Engine e;
  auto* h = e.CreateNode("H")->AddComponent<Host>();
  h->StartRoutine(h->GameWait(0.05));
  EXPECT_EQ(h->marks, (std::vector<std::string>{"start@0"}));
  for (int i = 0; i < 3; ++i) e.Tick(kFrame);  // 0.05 s after three frames at 60 fps
  EXPECT_EQ(h->marks.back(), "game@3");
}

TEST(RoutineTest, TimeScaleZeroHoldsGameWaitsButNotRealTimeWaits) {
  Engine e;
  auto* h = e.CreateNode("H")->AddComponent<Host>();
  e.SetTimeScale(0);
  h->StartRoutine(h->GameWait(0.5));
  h->StartRoutine(h->RealWait(0.5));
  for (int i = 0; i < 60; ++i) e.Tick(kFrame);
  EXPECT_EQ(h->marks, (std::vector<std::string>{"start@0", "real@30"}));
  e.SetTimeScale(1);
  for (int i = 0; i < 30; ++i) e.Tick(kFrame);
  EXPECT_EQ(h->marks.back(), "game@90");
}

TEST(RoutineTest, UntilNextFrameAndZeroWaitResumeOnLaterFrames) {
  Engine e;
  auto* h = e.CreateNode("H")->AddComponent<Host>();
  bool flag = true;  // already true: still resumes only in the next frame
  h->StartRoutine(h->Until(&flag));
  h->StartRoutine(h->Frames());
  EXPECT_TRUE(h->marks.empty());
  e.Tick(kFrame);
  e.Tick(kFrame);
  EXPECT_EQ(h->marks, (std::vector<std::string>{"until@1", "f1@1", "f2@2"}));
}

TEST(RoutineTest, DeactivationStopsRoutinesForGoodButDisablingDoesNot) {
  Engine e;
  SceneNode* n = e.CreateNode("H");
  auto* h = n->AddComponent<Host>();
  h->StartRoutine(h->GameWait(0.1));
  h->SetEnabled(false);
  for (int i = 0; i < 10; ++i) e.Tick(kFrame);
  EXPECT_EQ(h->marks.back(), "game@6") << "a disabled component's routine keeps running";

  h->SetEnabled(true);
  h->StartRoutine(h->GameWait(0.1));
  n->SetActive(false);
  n->SetActive(true);
  for (int i = 0; i < 20; ++i) e.Tick(kFrame);
  EXPECT_EQ(h->marks.back(), "start@10") << "deactivation stopped it; reactivation does not resume it";
  EXPECT_EQ(e.pendingRoutines(), 0u);
}

TEST(RoutineTest, StopRoutineAndDestroyedHostEndTheRoutine) {
  Engine e;
  SceneNode* n = e.CreateNode("H");
  auto* h = n->AddComponent<Host>();
  RoutineId id = h->StartRoutine(h->GameWait(0.01));
  h->StopRoutine(id);
  e.Tick(kFrame);
  EXPECT_EQ(h->marks.size(), 1u);
  h->StartRoutine(h->GameWait(0.01));
  e.Destroy(n);
  e.Tick(kFrame);
  e.Tick(kFrame);
  EXPECT_EQ(e.pendingRoutines(), 0u);
}

TEST(RoutineTest, RoutinesStartedFromARoutineRunAndOneStoppingAllEndsThemAfterItReturns) {
  Engine e;
  auto* h = e.CreateNode("H")->AddComponent<Host>();
  auto* other = e.CreateNode("O")->AddComponent<Host>();
  other->StartRoutine(other->Waits(3));
  h->StartRoutine(h->Spawner(200));  // enough to move the engine's list of routines
  EXPECT_EQ(e.pendingRoutines(), 202u);
  e.Tick(kFrame);  // frame 1: the spawner, resumed before the routines it started, stops them all
  EXPECT_EQ(h->marks, (std::vector<std::string>{"spawned@0", "after stop@1"}));
  for (int i = 0; i < 3; ++i) e.Tick(kFrame);
  EXPECT_EQ(h->marks.size(), 2u) << "the stopped routines never resumed";
  EXPECT_EQ(other->marks, (std::vector<std::string>{"done3@3"}));
  EXPECT_EQ(e.pendingRoutines(), 0u);
}

TEST(RoutineTest, AWaitBegunAfterStartingRoutinesIsKeptForTheRoutineThatBeganIt) {
  Engine e;
  auto* h = e.CreateNode("H")->AddComponent<Host>();
  h->StartRoutine(h->SpawnThenWait(200, 0.5));  // its own wait follows 200 starts
  EXPECT_EQ(e.pendingRoutines(), 201u);
  for (int i = 0; i < 29; ++i) e.Tick(kFrame);
  EXPECT_EQ(h->marks.size(), 200u) << "the started routines each resumed once; it still waits";
  e.Tick(kFrame);
  EXPECT_EQ(h->marks.back(), "waited@30");
  // Once more by another host, after the first records were swept.
  auto* other = e.CreateNode("O")->AddComponent<Host>();
  other->StartRoutine(other->Waits(2));
  e.Tick(kFrame);
  h->marks.clear();
  other->StartRoutine(other->SpawnThenWait(300, 0.1));
  for (int i = 0; i < 6; ++i) e.Tick(kFrame);
  EXPECT_EQ(other->marks.back(), "waited@37");
  EXPECT_EQ(e.pendingRoutines(), 0u);
}

TEST(RoutineTest, StopRoutineFindsItsRoutineAfterOthersWereSwept) {
  Engine e;
  auto* h = e.CreateNode("H")->AddComponent<Host>();
  std::vector<RoutineId> ids;
  for (int frames = 1; frames <= 6; ++frames) ids.push_back(h->StartRoutine(h->Waits(frames)));
  h->StopRoutine(ids[0]);
  h->StopRoutine(ids[2]);
  e.Tick(kFrame);  // both swept; done1 was stopped before it could resume
  e.Tick(kFrame);  // done2
  h->StopRoutine(ids[4]);
  h->StopRoutine(ids[2]);  // already gone: nothing
  for (int i = 0; i < 6; ++i) e.Tick(kFrame);
  EXPECT_EQ(h->marks, (std::vector<std::string>{"done2@2", "done4@4", "done6@6"}));
  EXPECT_EQ(e.pendingRoutines(), 0u);
}

TEST(RoutineTest, AThrowingRoutineIsLoggedAndEnds) {
  Engine e;
  auto* h = e.CreateNode("H")->AddComponent<Host>();
  std::size_t mark = Log::Size();
  h->StartRoutine(h->Throws());
  e.Tick(kFrame);
  EXPECT_TRUE(Log::Contains("Routine failed: boom", mark));
  EXPECT_EQ(e.pendingRoutines(), 0u);
}

TEST(InvokeTest, InvokeLaterRepeatingCancelAndDeactivation) {
  Engine e;
  SceneNode* n = e.CreateNode("H");
  auto* h = n->AddComponent<Host>();
  h->InvokeLater("Beep", 0.1);
  h->InvokeRepeating("Beep", 0.5, 0.25);
  EXPECT_TRUE(h->IsInvoking("Beep"));
  n->SetActive(false);  // invokes survive deactivation
  for (int i = 0; i < 6; ++i) e.Tick(kFrame);
  EXPECT_EQ(h->beeps, 1);
  for (int i = 0; i < 24; ++i) e.Tick(kFrame);  // t = 0.5
  EXPECT_EQ(h->beeps, 2);
  for (int i = 0; i < 30; ++i) e.Tick(kFrame);  // t = 1.0: 0.75 and 1.0
  EXPECT_EQ(h->beeps, 4);
  h->CancelInvoke("Beep");
  EXPECT_FALSE(h->IsInvoking("Beep"));
  for (int i = 0; i < 60; ++i) e.Tick(kFrame);
  EXPECT_EQ(h->beeps, 4);
}

TEST(InvokeTest, InvokeHoldsAtTimeScaleZeroAndDiesWithItsComponent) {
  Engine e;
  SceneNode* n = e.CreateNode("H");
  auto* h = n->AddComponent<Host>();
  e.SetTimeScale(0);
  h->InvokeLater("Beep", 0);
  e.Tick(kFrame);
  EXPECT_EQ(h->beeps, 1) << "a zero delay fires in the next frame even when time is frozen";
  h->InvokeLater("Beep", 0.1);
  for (int i = 0; i < 30; ++i) e.Tick(kFrame);
  EXPECT_EQ(h->beeps, 1);
  e.DestroyImmediate(h);
  e.SetTimeScale(1);
  for (int i = 0; i < 30; ++i) e.Tick(kFrame);  // nothing to call, nothing crashes
  std::size_t mark = Log::Size();
  auto* h2 = e.CreateNode("H2")->AddComponent<Host>();
  h2->InvokeLater("Missing", 0);
  e.Tick(kFrame);
  EXPECT_TRUE(Log::Contains("Trying to Invoke method: Missing couldn't be called: Host has no operation Missing", mark));
}

}  // namespace

namespace {
/// Starts a routine from its Disabled handler, as a component saving state on shutdown might.
class LateStarter : public Component {
  CAMPUS_TYPE(LateStarter, Component)

 public:
  static inline Static<int> startedLate{0};
  Routine Forever() {
    for (;;) co_await nextFrame();
  }
  void Disabled() override {
    StartRoutine(Forever());
    ++*startedLate;
  }
};
CAMPUS_DEFINE_TYPE(LateStarter) {}

// Under the address sanitizer's leak check this fails if the engine's teardown misses the
// routine begun while its scene was being cleared.
TEST(RoutineTest, ARoutineStartedDuringTeardownIsCollected) {
  {
    Engine e;
    e.CreateNode("N")->AddComponent<LateStarter>();
    e.Tick(kFrame);
  }
  EXPECT_EQ(*LateStarter::startedLate, 1);
}
}  // namespace
