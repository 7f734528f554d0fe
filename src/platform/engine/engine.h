#pragma once
// The headless engine: owns the scene, runs the frame loop, keeps time, routines, delayed calls,
// the store, the device and the assets.
//
// One frame (Tick), in this order:
//   1. Started for newly enabled components;
//   2. physics: fixed steps of fixedDeltaTime game seconds while the accumulator allows (none
//      while timeScale is 0): PhysicsStep on every component, then the systems' FixedStep
//      (bodies and agents move, trigger pairs are compared and their events delivered);
//   3. Frame on every enabled component of an active node, then the systems' Frame;
//   4. due routines, then due InvokeLater calls, then the systems' LateFrame (tweens);
//   5. deferred destructions, then a requested scene load.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/clock.h"
#include "platform/engine/component.h"
#include "platform/engine/device.h"
#include "platform/engine/engine_system.h"
#include "platform/engine/log.h"
#include "platform/engine/node.h"
#include "platform/engine/resources.h"
#include "platform/engine/routine.h"
#include "platform/engine/statics.h"
#include "platform/store/key_value_store.h"

namespace campus {

/// Builds build index `index` into the engine (in code for tests, from scene files for games).
/// Returns false with a reason when it cannot; nothing of the scene may then remain.
using SceneProvider = std::function<bool(Engine& engine, int index, std::string& error)>;

/// The engine. There is one current engine per process (Engine::Current()).
class Engine {
 public:
  explicit Engine(std::unique_ptr<KeyValueStore> store = nullptr);
  ~Engine();
  Engine(const Engine&) = delete;

  static Engine& Current();
  static bool HasCurrent();

  // --- frame loop
  /// One frame. The store writes made during it form one batch, committed as the frame ends: a
  /// write made in a frame is durable when that frame's Tick returns (all of the frame's writes,
  /// or none after a failure or a crash).
  void Tick(float realDelta);
  Time time;
  float timeScale() const { return time.timeScale; }
  void SetTimeScale(float s) { time.timeScale = s < 0 ? 0 : s; }

  // --- services
  KeyValueStore& Store() { return *store_; }
  void SetStore(std::unique_ptr<KeyValueStore> store);
  Device device;
  BundledResources resources;
  /// The application's persistent data folder (the store file and the story file live there).
  std::string persistentDataPath;
  AssetRegistry assets;
  /// Deployment settings of the running game (server addresses by name, as the game manifest
  /// and the command line give them); empty text or no entry: not configured.
  std::map<std::string, std::string> deployment;
  std::string Deployment(const std::string& key) const {
    auto it = deployment.find(key);
    return it == deployment.end() ? std::string() : it->second;
  }

  // --- scene
  const std::vector<std::unique_ptr<SceneNode>>& roots() const { return roots_; }
  /// A new root node of the live scene (active).
  SceneNode* CreateNode(const std::string& name, SceneNode* parent = nullptr);
  /// A node outside the live scene: build a tree on it without lifecycle events, then Attach it.
  std::unique_ptr<SceneNode> CreateDetached(const std::string& name);
  /// Puts a detached tree into the live scene (under parent, or as a root) and delivers
  /// Created/Enabled to its components in scene order.
  SceneNode* Attach(std::unique_ptr<SceneNode> tree, SceneNode* parent = nullptr);
  /// Puts several root trees into the scene at once (a scene load): every node exists before
  /// the first Created is delivered.
  void AttachRoots(std::vector<std::unique_ptr<SceneNode>> trees);
  /// Copies a subtree: fields are copied and references into the copy are remapped to the copy.
  SceneNode* Instantiate(const SceneNode& original, SceneNode* parent = nullptr);
  SceneNode* Instantiate(const SceneNode& original, const glm::vec3& position, const glm::quat& rotation,
                         SceneNode* parent = nullptr);
  /// Destroys at the end of the frame.
  void Destroy(SceneNode* node);
  void Destroy(Component* component);
  void DestroyImmediate(SceneNode* node);
  void DestroyImmediate(Component* component);
  /// Keeps a node (moved to the root) across scene loads.
  void DontDestroyOnLoad(SceneNode* node);

  SceneNode* FindNode(std::string_view absolutePath) const;
  /// First active node with the tag, in scene order.
  SceneNode* FindWithTag(std::string_view tag) const;
  std::vector<SceneNode*> FindAllWithTag(std::string_view tag) const;
  /// First active node named `name` anywhere.
  SceneNode* FindByName(std::string_view name) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    if (SceneNode::NoneOnNodes<T>()) return nullptr;
    for (auto& r : roots_)
      if (T* t = r->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    if (SceneNode::NoneOnNodes<T>()) return out;
    for (auto& r : roots_) r->AppendComponentsInChildren(out, includeInactive);
    return out;
  }

  /// Layer names by number, as the game manifest declares them.
  std::vector<std::string> layerNames;
  /// The layer number of a name, or -1.
  int LayerFromName(std::string_view name) const;

  // --- scene loading
  void SetSceneProvider(SceneProvider provider, int sceneCount);
  int sceneCount() const { return sceneCount_; }
  int activeSceneIndex() const { return activeScene_; }
  /// Requests a load; it completes at the end of the frame.
  void LoadScene(int buildIndex);
  /// Loads now (used to start the game and by relaunch). False with the provider's reason.
  bool LoadSceneNow(int buildIndex, std::string* error = nullptr);
  bool loadPending() const { return pendingLoad_ >= 0; }
  /// Recorded calls.
  void UnloadUnusedAssets() { ++unloadUnusedAssetsCalls; }
  void CollectGarbage() { ++garbageCollections; }
  int unloadUnusedAssetsCalls = 0;
  int garbageCollections = 0;

  /// Restarts the "process": destroys every node, puts every class-level field and the clocks
  /// back to their initial values, keeps the store and assets, and loads build index 0.
  bool Relaunch(std::string* error = nullptr);

  // --- events
  void SendAppPaused(bool paused);
  void SendAppQuitting();
  /// The quitting event for a quit the game asked for (Device::Quit): delivered once, at the end
  /// of the frame in which it was asked or when this is called first. A launch quits once:
  /// SendAppQuitting counts too, and a relaunch starts a launch that has not asked to quit.
  void FinishQuit();
  /// Delivers a trigger event to every component of both colliders' nodes, each naming the other.
  void DispatchTrigger(TriggerPhase phase, Collider& a, Collider& b);
  void DispatchTrigger2D(TriggerPhase phase, Collider2D& a, Collider2D& b);
  /// Calls the named operation on every component of the node that has it. With
  /// requireReceiver, a node with no such operation logs "SendMessage NAME has no receiver!".
  void SendNamedMessage(SceneNode& node, const std::string& op, const Arg& arg = {}, bool requireReceiver = true);

  // --- systems
  template <class T>
  T* GetSystem() const {
    // An engine's systems are fixed when it is made, in the order of registration: the place
    // where the only system of type T was found is looked at first from then on.
    static std::size_t known = static_cast<std::size_t>(-1);
    if (known < systems_.size()) {
      EngineSystem* cached = systems_[known].get();
      if (typeid(*cached) == typeid(T)) return static_cast<T*>(cached);
    }
    T* found = nullptr;
    std::size_t at = 0, matches = 0;
    for (std::size_t i = 0; i < systems_.size(); ++i) {
      if (auto* t = dynamic_cast<T*>(systems_[i].get())) {
        if (!found) found = t, at = i;
        ++matches;
      }
    }
    if (matches == 1 && typeid(*found) == typeid(T)) known = at;
    return found;
  }
  /// Every engine created after this call gets an instance of the system.
  static void RegisterSystemType(std::function<std::unique_ptr<EngineSystem>()> factory);

  // --- routines and delayed calls (used through Component)
  RoutineId StartRoutine(Component& host, Routine r);
  void StopRoutine(RoutineId id);
  void StopRoutinesOf(const Component& host);
  void AddInvoke(Component& target, const std::string& op, double delay, double rate);
  void CancelInvokes(const Component& target, const std::string* op);
  bool IsInvoking(const Component& target, const std::string& op) const;
  std::size_t pendingRoutines() const { return routines_.size(); }

  // --- internal lifecycle plumbing (SceneNode/Component)
  void OnComponentAdded(Component& c);
  void OnActivationChanged(const std::vector<Component*>& toEnable, const std::vector<Component*>& toDisable);
  void OnComponentEnabledChanged(Component& c);
  std::unique_ptr<SceneNode> TakeRoot(SceneNode* node);
  void PutRoot(std::unique_ptr<SceneNode> node);

 private:
  using RoutineState = detail::RoutineRecord;
  static_assert(sizeof(RoutineState) == 48);
  /// The routine being resumed (its index and handle), so that its record can be found again
  /// after a routine it started has moved the list.
  struct Resuming {
    std::size_t index = 0;
    Routine::Handle handle{};
  };
  struct Invoke {
    Ref<Component> target;
    const Component* targetPtr;
    std::string op;
    double due;
    double rate;  // < 0: once
    std::int64_t frame;
    bool dead = false;
  };

  void Activate(const std::vector<Component*>& comps);
  void DeliverEnabled(Component& c);
  void DeliverDisabled(Component& c);
  void AddRunning(Component& c);
  void RemoveRunning(Component& c);
  void ResumeRoutine(std::size_t index);
  /// Aims `detail::gSuspendedIn` at the record of `at`, or at nothing once that record is gone.
  void AimWaitAt(const Resuming& at);
  /// A routine that returned (or threw): its failure is logged and its record swept.
  void FinishRoutine(RoutineState* r, Routine::Handle h);
  /// Disabled (if enabled), then its routines, delayed calls and frame slot are dropped.
  void RetireComponent(Component& c);
  void RetireSubtree(SceneNode* node);
  void DestroyNodeNow(SceneNode* node);
  void DestroyComponentNow(Component* c);
  void CollectSubtree(SceneNode* n, std::vector<Component*>& out);
  void RunStarts();
  void RunRoutines();
  void RunInvokes();
  void FlushDestroys();
  void ClearScene(bool includePersistent);
  void CompactRunning();
  [[gnu::always_inline]] bool Due(const RoutineState& r) const;
  void KillAllRoutines();

  std::unique_ptr<KeyValueStore> store_;
  bool frameBatch_ = false;  // a frame is running: its store writes form one batch
  std::vector<std::unique_ptr<SceneNode>> roots_;
  std::vector<Component*> running_;  // started, enabled, active; nullptr slots are removed lazily
  std::size_t runningHoles_ = 0;
  int iterating_ = 0;
  std::vector<Ref<Component>> startQueue_;
  std::vector<RoutineState> routines_;
  std::vector<RoutineId> routineIds_;  // beside routines_, one a record
  bool routinesToSweep_ = false;  // some records are dead
  Resuming resuming_;
  std::vector<Invoke> invokes_;
  std::vector<Ref<SceneNode>> destroyNodes_;
  std::vector<Ref<Component>> destroyComponents_;
  std::vector<std::unique_ptr<EngineSystem>> systems_;
  RoutineId nextRoutineId_ = 1;
  double physicsAccumulator_ = 0;
  SceneProvider provider_;
  int sceneCount_ = 0;
  int activeScene_ = -1;
  int pendingLoad_ = -1;
  bool quitDelivered_ = false;
  Engine* previous_ = nullptr;
};

/// Shorthands for game code: the current engine's clocks, store, device and log.
inline Engine& engine() { return Engine::Current(); }
inline Time& EngineTime() { return Engine::Current().time; }
inline KeyValueStore& Store() { return Engine::Current().Store(); }

/// The JSON state of a node (own fields, placement, every component field) as the dump prints it.
json DumpNode(const SceneNode& node, bool recursive = true);
/// The JSON of one component: "type", "enabled" and every reflected field.
json DumpComponent(const Component& c);

}  // namespace campus
