#pragma once
// Fixtures for the wave combat kit's tests: a recorder of every kit event, a stand-in spawner
// that turns spawn requests into marked nodes, and a scene with one round manager.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "game/rounds/round.h"
#include "game/rounds/round_event_catalogue.h"
#include "game/rounds/round_events.h"
#include "game/rounds/round_manager.h"
#include "game/rounds/round_markers.h"

namespace rounds_test {

using namespace campus;
using namespace campus::rounds;

/// One delivered event as the recorder saw it.
struct Seen {
  std::string name;
  double time = 0;                     // game time of the raise
  Round* round = nullptr;              // the round it names
  bool flag = false;                   // HasNextRound / HasNextCheckpoint
  const SceneNode* node = nullptr;     // template or boss
};

/// Listens to every event of the catalogue while it lives and keeps them in order.
class EventRecorder {
 public:
  EventRecorder() {
    Listen<FirstRoundEvent>("FirstRoundEvent", [](auto& e, Seen& s) { s.round = e.CurrentRound(); });
    Listen<LastRoundEvent>("LastRoundEvent", [](auto& e, Seen& s) { s.round = e.CurrentRound(); });
    Listen<FinishedRoundsEvent>("FinishedRoundsEvent", [](auto& e, Seen& s) { s.round = e.LastRound(); });
    Listen<RoundStartEvent>("RoundStartEvent", [](auto& e, Seen& s) { s.round = e.Round(); });
    Listen<RoundEndEvent>("RoundEndEvent", [](auto& e, Seen& s) {
      s.round = e.CurrentRound();
      s.flag = e.HasNextRound();
    });
    Listen<PreperationStartEvent>("PreperationStartEvent", [](auto& e, Seen& s) { s.round = e.CurrentRound(); });
    Listen<PreperationEndEvent>("PreperationEndEvent", [](auto& e, Seen& s) { s.round = e.CurrentRound(); });
    Listen<CheckpointStartEvent>("CheckpointStartEvent", [](auto& e, Seen& s) { s.round = e.CurrentRound(); });
    Listen<CheckpointEndEvent>("CheckpointEndEvent", [](auto& e, Seen& s) {
      s.round = e.CurrentRound();
      s.flag = e.HasNextCheckpoint();
    });
    Listen<BossCountdownBegunEvent>("BossCountdownBegunEvent", [](auto& e, Seen& s) { s.round = e.CurrentRound(); });
    Listen<ObjectSpawnRequestEvent>("ObjectSpawnRequestEvent", [](auto& e, Seen& s) {
      s.round = e.CurrentRound();
      s.node = e.ObjectTemplate();
    });
    Listen<EnemySpawnRequestEvent>("EnemySpawnRequestEvent", [](auto& e, Seen& s) {
      s.round = e.CurrentRound();
      s.node = e.ObjectTemplate();
    });
    Listen<BossSpawnRequestEvent>("BossSpawnRequestEvent", [](auto& e, Seen& s) {
      s.round = e.CurrentRound();
      s.node = e.ObjectTemplate();
    });
    Listen<BossSpawnedEvent>("BossSpawnedEvent", [](auto& e, Seen& s) {
      s.round = e.CurrentRound();
      s.node = e.Boss();
    });
    Listen<BossKilledEvent>("BossKilledEvent", [](auto& e, Seen& s) { s.round = e.CurrentRound(); });
    Listen<DestroyCurrentEnemiesRequestEvent>("DestroyCurrentEnemiesRequestEvent",
                                              [](auto& e, Seen& s) { s.round = e.CurrentRound(); });
  }
  ~EventRecorder() {
    for (auto& remove : removers_) remove();
  }
  EventRecorder(const EventRecorder&) = delete;

  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const Seen& s : seen) out.push_back(s.name);
    return out;
  }
  std::vector<const Seen*> Of(const std::string& name) const {
    std::vector<const Seen*> out;
    for (const Seen& s : seen)
      if (s.name == name) out.push_back(&s);
    return out;
  }
  std::vector<double> TimesOf(const std::string& name) const {
    std::vector<double> out;
    for (const Seen* s : Of(name)) out.push_back(s->time);
    return out;
  }
  std::size_t Count(const std::string& name) const { return Of(name).size(); }

  std::vector<Seen> seen;

 private:
  template <class T, class Fill>
  void Listen(const char* name, Fill fill) {
    EventDelegate<T> d([this, name, fill](const T& e) {
      Seen s;
      s.name = name;
      s.time = Engine::Current().time.time;
      fill(e, s);
      seen.push_back(s);
    });
    RoundEvents::Instance().AddListener(d);
    removers_.push_back([d] { RoundEvents::Instance().RemoveListener(d); });
  }
  std::vector<std::function<void()>> removers_;
};

/// Stands in for the spawners: every enemy request becomes an active node with a RoundEnemy,
/// every boss request one with a RoundBoss.
class FakeSpawner {
 public:
  FakeSpawner()
      : onEnemy_([this](const EnemySpawnRequestEvent&) { enemies.emplace_back(Spawn<RoundEnemy>("Enemy")); }),
        onBoss_([this](const BossSpawnRequestEvent&) { bosses.emplace_back(Spawn<RoundBoss>("Boss")); }) {
    RoundEvents::Instance().AddListener(onEnemy_);
    RoundEvents::Instance().AddListener(onBoss_);
  }
  ~FakeSpawner() {
    RoundEvents::Instance().RemoveListener(onEnemy_);
    RoundEvents::Instance().RemoveListener(onBoss_);
  }
  FakeSpawner(const FakeSpawner&) = delete;

  std::vector<Ref<SceneNode>> enemies, bosses;

 private:
  template <class Marker>
  static SceneNode* Spawn(const char* name) {
    SceneNode* n = Engine::Current().CreateNode(name);
    n->AddComponent<Marker>();
    return n;
  }
  EventDelegate<EnemySpawnRequestEvent> onEnemy_;
  EventDelegate<BossSpawnRequestEvent> onBoss_;
};

/// A checkpoint of `seconds` that requests nothing.
inline RoundCheckpoint QuietCheckpoint(float seconds) {
  RoundCheckpoint c;
  c.CheckpointTime = seconds;
  return c;
}

/// A round without preparation stage, made of the given checkpoints.
inline Round PlainRound(std::vector<RoundCheckpoint> checkpoints) {
  Round r;
  r.HasPreperationTime = false;
  r.Checkpoints = std::move(checkpoints);
  return r;
}

/// An engine with a round manager on /Rounds, the event recorder, and frame stepping.
class RoundsTest : public ::testing::Test {
 protected:
  RoundsTest() {
    Log::Clear();
    engine.device.Seed(7);
    manager = engine.CreateNode("Rounds")->AddComponent<RoundManager>();
  }

  /// An inactive node to use as a spawn template.
  SceneNode* Template(const std::string& name) {
    SceneNode* n = engine.CreateNode(name);
    n->SetActive(false);
    return n;
  }

  void Tick(int frames = 1, float dt = 0.25f) {
    for (int i = 0; i < frames; ++i) engine.Tick(dt);
  }
  /// Ticks until the game clock reads `time` (frames of dt).
  void TickUntil(double time, float dt = 0.25f) {
    while (engine.time.time < time - 1e-9) engine.Tick(dt);
  }
  double Now() const { return engine.time.time; }
  Round& RoundAt(int i) { return manager->Rounds.at(static_cast<std::size_t>(i)); }

  Engine engine;
  RoundManager* manager = nullptr;
  EventRecorder events;
};

}  // namespace rounds_test
