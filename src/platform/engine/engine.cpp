/*
 * Runs one game world frame by frame. Tick calls queued Started handlers, takes fixed physics
 * steps, runs component and system frames, then routines and delayed calls, and last carries out
 * destroys, a requested scene load and a quit. roots_ owns the top nodes, and nodes own their
 * children and components; Attach wakes a tree, and the destroy methods retire it before deleting
 * it. Handlers may change the lists being walked, so the code keeps Refs, leaves holes or dead
 * marks, and tidies up later. Current() needs a living engine.
 */
#include "platform/engine/engine.h"

#include "platform/engine/scratch.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/engine/statics.h"

namespace campus {

namespace {
Engine* g_current = nullptr;

// A function-local static exists from its first use, so a registration made during static
// initialisation finds the list whatever the order of translation units.
std::vector<std::function<std::unique_ptr<EngineSystem>()>>& SystemFactories() {
  static std::vector<std::function<std::unique_ptr<EngineSystem>()>> f;
  return f;
}

// Slack in seconds for sums of frame times: a 1 s wait that adds up to 0.9999999999 counts as
// over.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

// Factories are run in the Engine constructor, so a type registered later reaches only engines
// built after that. Systems are built, and then stepped each frame, in the order of registration.
void Engine::RegisterSystemType(std::function<std::unique_ptr<EngineSystem>()> factory) {
  SystemFactories().push_back(std::move(factory));
}

Engine::Engine(std::unique_ptr<KeyValueStore> store) {
  SetStore(std::move(store));
  // Engines nest: the newest is current and remembers the one before. It becomes current before
  // the statics are reset and the systems built, so that code can already reach it through
  // Current().
  previous_ = g_current;
  g_current = this;
  detail::gCurrentClocks = &time;
  // A new engine is a new process as far as the game can tell.
  ResetAllStatics();
  for (auto& f : SystemFactories()) systems_.push_back(f());
}

Engine::~Engine() {
  // The scene goes first, as in a relaunch: a routine started by a Disabled handler during the
  // teardown is then still collected.
  ClearScene(true);
  KillAllRoutines();
  invokes_.clear();
  systems_.clear();
  // Hands the current place back to the engine before this one, so engines must be destroyed in
  // the reverse order of their construction.
  g_current = previous_;
  detail::gCurrentClocks = previous_ ? &previous_->time : nullptr;
}

Engine& Engine::Current() { return *g_current; }
bool Engine::HasCurrent() { return g_current != nullptr; }

void Engine::SetStore(std::unique_ptr<KeyValueStore> store) {
  // A store replaced during a frame first commits what the frame wrote to it.
  if (frameBatch_ && store_) store_->EndBatch();
  // A null store means one in memory, so store_ is set from here on.
  store_ = store ? std::move(store) : MakeMemoryStore();
  // The new store joins the open frame, so the EndBatch at the end of Tick has its matching
  // BeginBatch.
  if (frameBatch_) store_->BeginBatch();
  // A write that fails after opening (disk full, file locked) must not pass silently.
  store_->SetErrorHandler([](const std::string& message) { Log::Error(message); });
}

// The first match wins, and -1 means that no layer has the name. An empty name matches the first
// unnamed slot.
int Engine::LayerFromName(std::string_view name) const {
  for (std::size_t i = 0; i < layerNames.size(); ++i)
    if (layerNames[i] == name) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Frame loop

void Engine::Tick(float realDelta) {
  // The store writes of one frame are committed together when it ends: one sync of the disk
  // for the whole frame, and every write durable by the end of the frame that made it.
  struct FrameBatch {
    Engine& e;
    explicit FrameBatch(Engine& engine) : e(engine) {
      e.frameBatch_ = true;
      e.store_->BeginBatch();
    }
    // Runs on each way out of Tick, an exception included. It goes through e.store_ and not a kept
    // pointer, because SetStore may have swapped the store during the frame.
    ~FrameBatch() {
      e.frameBatch_ = false;
      e.store_->EndBatch();
    }
    FrameBatch(const FrameBatch&) = delete;
    FrameBatch& operator=(const FrameBatch&) = delete;
  } frameBatch(*this);
  if (realDelta < 0) realDelta = 0;
  ++time.frameCount;
  time.unscaledDeltaTime = realDelta;
  time.unscaledTime += realDelta;
  // With a timeScale of 0 game time stands still and physics gains nothing, while unscaledTime and
  // frameCount go on. That is the difference between GameTime and RealTime waits.
  float scaled = realDelta * time.timeScale;
  time.deltaTime = scaled;
  time.time += scaled;

  // Started
  RunStarts();

  // Physics
  physicsAccumulator_ += std::min(scaled, time.maximumDeltaTime);
  // Read once per frame, so a handler that sets fixedDeltaTime to 0 during a step cannot make the
  // loop below endless.
  const double fixed = time.fixedDeltaTime;
  // Takes as many whole steps as the saved-up time holds and carries the rest over: with a step of
  // 0.02, a frame of 0.05 runs two steps and keeps 0.01. The 1e-7 lets a sum just short of a step
  // count as one. A step of zero or less runs no physics.
  while (fixed > 0 && physicsAccumulator_ >= fixed - 1e-7) {
    physicsAccumulator_ -= fixed;
    time.fixedTime += fixed;
    time.inFixedStep = true;
    ++time.fixedStepCount;
    // Handlers that read deltaTime inside a step see the step's length; the frame's own value is
    // put back after it.
    time.deltaTime = time.fixedDeltaTime;
    // While iterating_ is above zero CompactRunning leaves the list alone, so indices hold during
    // the walk. Components removed meanwhile show up as null, and those added lie past n and wait
    // for the next pass.
    ++iterating_;
    const std::size_t n = running_.size();
    for (std::size_t i = 0; i < n; ++i)
      if (Component* c = running_[i]) c->PhysicsStep();
    --iterating_;
    for (auto& s : systems_) s->FixedStep(time.fixedDeltaTime);
    time.inFixedStep = false;
    time.deltaTime = scaled;
  }

  // Frame
  ++iterating_;
  const std::size_t n = running_.size();
  for (std::size_t i = 0; i < n; ++i)
    if (Component* c = running_[i]) c->Frame();
  --iterating_;
  // Systems come after the components, so they work on what this frame's handlers have changed.
  for (auto& s : systems_) s->Frame(scaled);

  // Routines, delayed calls, tweens
  RunRoutines();
  RunInvokes();
  for (auto& s : systems_) s->LateFrame(scaled);

  // End of frame
  FlushDestroys();
  if (pendingLoad_ >= 0) {
    // The request is cleared before the load, so a LoadScene call made while the new scene wakes
    // stays pending for the next frame. Loading here, after the walks, keeps the caller's scene
    // alive until its handler has returned.
    int index = pendingLoad_;
    pendingLoad_ = -1;
    std::string error;
    if (!LoadSceneNow(index, &error)) Log::Error("Scene load failed: " + error);
  }
  if (device.quitRequested) FinishQuit();
  CompactRunning();
}

// Gives each newly enabled component its Started once and then puts it on the running list. The
// queue is swapped out first, so components enabled by a Started handler collect in a fresh queue
// and start in the same frame. After 64 rounds the remainder waits for the next frame, which stops
// an endless chain of spawns.
void Engine::RunStarts() {
  for (int guard = 0; guard < 64 && !startQueue_.empty(); ++guard) {
    std::vector<Ref<Component>> queue;
    queue.swap(startQueue_);
    for (auto& ref : queue) {
      Component* c = ref.Get();
      // A component enabled twice before its start is queued twice, and started_ drops the second
      // entry. One that is disabled by now is skipped too; DeliverEnabled queues it again when it
      // comes back.
      if (!c || c->started_ || !c->enabledDelivered_) continue;
      c->started_ = true;
      c->Started();
      if ((c = ref.Get()) && c->enabledDelivered_) AddRunning(*c);  // Started may destroy it
    }
  }
}

void Engine::AddRunning(Component& c) {
  // listIndex_ is the component's place in running_, or -1 when it is not there; this check keeps
  // it from being listed twice.
  if (c.listIndex_ >= 0) return;
  c.listIndex_ = static_cast<std::int32_t>(running_.size());
  running_.push_back(&c);
}

// Leaves a null hole where the component was. Erasing would shift the others, whose listIndex_
// would then be wrong, and would disturb a walk in progress.
void Engine::RemoveRunning(Component& c) {
  if (c.listIndex_ < 0) return;
  running_[static_cast<std::size_t>(c.listIndex_)] = nullptr;
  c.listIndex_ = -1;
  ++runningHoles_;
}

void Engine::CompactRunning() {
  // Closes the holes only when they make up at least a quarter of the list: with 100 entries, 24
  // holes are left and 25 are removed. The order of the remaining components is kept.
  if (iterating_ || runningHoles_ == 0 || runningHoles_ * 4 < running_.size()) return;
  std::size_t out = 0;
  for (Component* c : running_) {
    if (!c) continue;
    c->listIndex_ = static_cast<std::int32_t>(out);
    running_[out++] = c;
  }
  running_.resize(out);
  runningHoles_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Lifecycle delivery

void Engine::DeliverEnabled(Component& c) {
  Ref<Component> ref(&c);
  // Set before the handler runs, so that a component disabling itself inside Enabled counts as
  // enabled and receives its Disabled.
  c.enabledDelivered_ = true;
  c.Enabled();
  // Enabled may have destroyed the component, or disabled it again.
  if (!ref || !c.enabledDelivered_) return;
  // A component that has not started gets no Frame or PhysicsStep until RunStarts has called
  // Started. One that has started before rejoins at the end of the running list.
  if (!c.started_) startQueue_.push_back(ref);
  else AddRunning(c);
}

// The flag and the list are updated before the handler, so a nested disable does not deliver
// Disabled twice. started_ stays set, so Started is not repeated on the next enable. The handler
// may destroy the component, so callers must look it up again through a Ref.
void Engine::DeliverDisabled(Component& c) {
  c.enabledDelivered_ = false;
  RemoveRunning(c);
  c.Disabled();
}

namespace {
/// Snapshots of components taken before handlers run (handlers may change the lists walked).
ScratchVectors<Ref<Component>>& ComponentScratch() {
  static ScratchVectors<Ref<Component>> scratch;
  return scratch;
}
}  // namespace

// Wakes components in list order, each getting Created and then Enabled before the next one's
// turn. Created comes once, even to a disabled component on an active node; Enabled also needs the
// component's own flag.
void Engine::Activate(const std::vector<Component*>& comps) {
  ScratchVectors<Ref<Component>>::Lease refs(ComponentScratch());
  refs->assign(comps.begin(), comps.end());
  for (auto& ref : *refs) {
    Component* c = ref.Get();
    // Asked for each component, since an earlier handler may have destroyed it, switched its node
    // off or taken it out of the scene. A skipped one keeps created_ false and gets its Created on
    // a later activation.
    if (!c || !c->node_ || !c->node_->activeInHierarchy() || !c->node_->inScene()) continue;
    if (!c->created_) {
      // Set before the call, so that a handler which toggles its own node does not bring about a
      // second Created.
      c->created_ = true;
      c->Created();
      c = ref.Get();
      if (!c || !c->node_->activeInHierarchy()) continue;
    }
    if (c->enabled_ && !c->enabledDelivered_) DeliverEnabled(*c);
  }
}

// On a node that is inactive or outside the scene Activate skips the component; it wakes when the
// node is attached or switched on.
void Engine::OnComponentAdded(Component& c) { Activate({&c}); }

// Delivers the Disabled handlers of the change before the Created and Enabled ones.
void Engine::OnActivationChanged(const std::vector<Component*>& toEnable, const std::vector<Component*>& toDisable) {
  ScratchVectors<Ref<Component>>::Lease off(ComponentScratch());
  off->assign(toDisable.begin(), toDisable.end());
  for (auto& ref : *off) {
    Component* c = ref.Get();
    // Skip a component whose node an earlier Disabled handler switched back on.
    if (!c || (c->node_ && c->node_->activeInHierarchy() && c->node_->inScene())) continue;
    if (c->enabledDelivered_) DeliverDisabled(*c);
    // Deactivating a node stops the routines its components host.
    if ((c = ref.Get())) StopRoutinesOf(*c);
  }
  Activate(toEnable);
}

// Acts only when the flag differs from what was last delivered, so setting the same value again
// does nothing. Disabling a component this way leaves its routines running, unlike switching off
// its node.
void Engine::OnComponentEnabledChanged(Component& c) {
  if (!c.created_ || !c.node_ || !c.node_->activeInHierarchy()) return;
  if (c.enabled_ && !c.enabledDelivered_) DeliverEnabled(c);
  else if (!c.enabled_ && c.enabledDelivered_) DeliverDisabled(c);
}

// ---------------------------------------------------------------------------------------------
// Scene tree

SceneNode* Engine::CreateNode(const std::string& name, SceneNode* parent) {
  if (parent) {
    SceneNode* n = parent->CreateChild(name);
    return n;
  }
  auto n = std::make_unique<SceneNode>(name);
  SceneNode* raw = n.get();
  // A fresh root has no components to wake, so it is marked directly and does not need to go
  // through Attach.
  raw->inScene_ = true;
  roots_.push_back(std::move(n));
  return raw;
}

// The caller owns the node, and nothing on it wakes until it is handed to Attach or AttachRoots.
std::unique_ptr<SceneNode> Engine::CreateDetached(const std::string& name) { return std::make_unique<SceneNode>(name); }

// Lists a node's components before those of its children, which sets the order of Created, Enabled
// and Disabled across a tree. The pointers are raw, so callers that run handlers turn them into
// Refs first.
void Engine::CollectSubtree(SceneNode* n, std::vector<Component*>& out) {
  for (auto& c : n->components_) out.push_back(c.get());
  for (auto& ch : n->children_) CollectSubtree(ch.get(), out);
}

// Takes over the tree, links it, works out its active and in-scene state, and only then wakes it,
// so handlers see the finished hierarchy.
SceneNode* Engine::Attach(std::unique_ptr<SceneNode> tree, SceneNode* parent) {
  SceneNode* raw = tree.get();
  if (parent) {
    raw->LinkParent(parent);
    parent->children_.push_back(std::move(tree));
  } else {
    raw->LinkParent(nullptr);
    roots_.push_back(std::move(tree));
  }
  // The lists of changed components are thrown away, because the whole subtree is gathered and
  // offered to Activate below.
  std::vector<Component*> dummyOn, dummyOff;
  raw->activeInHierarchy_ = !raw->activeSelf_;  // force a recompute of the whole subtree
  raw->RecomputeActive(parent ? parent->activeInHierarchy() : true, dummyOn, dummyOff);
  raw->MarkInScene(parent ? parent->inScene() : true);
  std::vector<Component*> comps;
  CollectSubtree(raw, comps);
  // Under a detached parent nothing wakes yet. CopyTree relies on this to build a copy piece by
  // piece.
  if (raw->inScene()) Activate(comps);
  return raw;
}

// Links every tree before waking the first component, so a Created handler in one tree can already
// find nodes in the others.
void Engine::AttachRoots(std::vector<std::unique_ptr<SceneNode>> trees) {
  std::vector<SceneNode*> raws;
  for (auto& t : trees) {
    SceneNode* raw = t.get();
    raw->LinkParent(nullptr);
    std::vector<Component*> a, b;
    raw->activeInHierarchy_ = !raw->activeSelf_;
    raw->RecomputeActive(true, a, b);
    raw->MarkInScene(true);
    roots_.push_back(std::move(t));
    raws.push_back(raw);
  }
  std::vector<Component*> comps;
  for (SceneNode* r : raws) CollectSubtree(r, comps);
  Activate(comps);
}

// Moves a root out of the list to the caller without running handlers or changing its state. Null
// means that the node is not a root.
std::unique_ptr<SceneNode> Engine::TakeRoot(SceneNode* node) {
  auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& p) { return p.get() == node; });
  if (it == roots_.end()) return nullptr;
  std::unique_ptr<SceneNode> out = std::move(*it);
  roots_.erase(it);
  return out;
}

// The counterpart of TakeRoot: the node must not be null, and its active state is not recomputed
// nor its components woken.
void Engine::PutRoot(std::unique_ptr<SceneNode> node) {
  node->LinkParent(nullptr);
  roots_.push_back(std::move(node));
}

namespace {
/// Copies one node and its subtree (without lifecycle), recording original → copy.
std::unique_ptr<SceneNode> CopyTree(const SceneNode& src, std::map<Object*, Object*>& map,
                                    std::vector<std::pair<const Component*, Component*>>& comps) {
  auto n = std::make_unique<SceneNode>(src.name);
  n->tag = src.tag;
  n->layer = src.layer;
  if (!src.activeSelf()) n->SetActive(false);
  n->SetLocalPosition(src.localPosition());
  n->SetLocalRotation(src.localRotation());
  n->SetLocalScale(src.localScale());
  map[const_cast<SceneNode*>(&src)] = n.get();
  for (auto& c : src.components()) {
    const TypeInfo& t = c->GetType();
    // A type without a factory is left out of the copy. It gets no map entry either, so references
    // to such a component still point at the original.
    if (!t.factory) continue;
    std::unique_ptr<Component> copy = t.factory();
    copy->SetEnabled(c->enabled());
    Component* raw = n->AddComponent(std::move(copy));
    map[c.get()] = raw;
    // Only the pair is noted here. Fields are copied once the whole tree exists, because a field
    // may refer to a node that has not been copied yet.
    comps.emplace_back(c.get(), raw);
  }
  for (auto& ch : src.children()) Engine::Current().Attach(CopyTree(*ch, map, comps), n.get());
  return n;
}

/// A detached copy of a subtree with every field copied and references into it remapped.
std::unique_ptr<SceneNode> CopyWithFields(const SceneNode& original) {
  std::map<Object*, Object*> map;
  std::vector<std::pair<const Component*, Component*>> comps;
  std::unique_ptr<SceneNode> copy = CopyTree(original, map, comps);
  copy->name = original.name + "(Clone)";
  // A reference to something inside the copied tree moves to its copy; one to an outside object,
  // or null, stays as it is. A button's link to its own label leads to the new label, while its
  // link to a shared manager is kept.
  RemapFn remap = [&](Object* o) -> Object* {
    auto it = map.find(o);
    return it == map.end() ? o : it->second;
  };
  for (auto& [src, dst] : comps) {
    auto* from = static_cast<Object*>(const_cast<Component*>(src));
    for (const FieldInfo* f : src->GetType().AllFields())
      f->codec->Copy(f->address(static_cast<Object*>(dst)), f->address(from), remap);
  }
  return copy;
}
}  // namespace

// The copy keeps the original's local position, rotation and scale under the new parent. Its
// fields are filled in before Attach wakes it, so Created handlers can read them.
SceneNode* Engine::Instantiate(const SceneNode& original, SceneNode* parent) {
  return Attach(CopyWithFields(original), parent);
}

SceneNode* Engine::Instantiate(const SceneNode& original, const glm::vec3& position, const glm::quat& rotation,
                               SceneNode* parent) {
  std::unique_ptr<SceneNode> copy = CopyWithFields(original);
  // Place in world space before the copy wakes up.
  if (parent) {
    // Converts the world position into the parent's space: under an unrotated parent at x = 10
    // with scale 2, a world x of 14 becomes a local x of 2. The local scale is left alone, so the
    // parent's scale still applies to the copy.
    copy->SetLocalPosition(glm::vec3(glm::inverse(parent->WorldMatrix()) * glm::vec4(position, 1.f)));
    copy->SetLocalRotation(glm::inverse(parent->rotation()) * rotation);
  } else {
    copy->SetLocalPosition(position);
    copy->SetLocalRotation(rotation);
  }
  return Attach(std::move(copy), parent);
}

// Only queues the node; it stays alive and in the tree until FlushDestroys at the end of the
// frame. The pending flag makes repeated calls harmless, and null is ignored.
void Engine::Destroy(SceneNode* node) {
  if (!node || node->destroyPending_) return;
  node->destroyPending_ = true;
  destroyNodes_.emplace_back(node);
}

void Engine::Destroy(Component* c) {
  if (!c || c->destroyPending_) return;
  c->destroyPending_ = true;
  destroyComponents_.emplace_back(c);
}

// Destroys during the call, so the caller's pointers into the tree are invalid once it returns.
void Engine::DestroyImmediate(SceneNode* node) {
  if (node) DestroyNodeNow(node);
}

void Engine::DestroyImmediate(Component* c) {
  if (c) DestroyComponentNow(c);
}

// Cuts a component's ties to the engine before it is deleted: handler, routines, delayed calls and
// running list.
void Engine::RetireComponent(Component& comp) {
  Ref<Component> ref(&comp);
  if (comp.enabledDelivered_) DeliverDisabled(comp);
  Component* c = ref.Get();  // Disabled may have destroyed it already
  if (!c) return;
  StopRoutinesOf(*c);
  CancelInvokes(*c, nullptr);
  // DeliverDisabled has already done this, but the Disabled handler may have enabled the component
  // again and so put it back on the list. Without this the list would keep a pointer to a deleted
  // component.
  RemoveRunning(*c);
}

void Engine::RetireSubtree(SceneNode* node) {
  std::vector<Component*> comps;
  CollectSubtree(node, comps);
  // Refs, because one component's Disabled may destroy others further down the list.
  std::vector<Ref<Component>> refs(comps.begin(), comps.end());
  for (auto& r : refs)
    if (Component* c = r.Get()) RetireComponent(*c);
}

void Engine::DestroyNodeNow(SceneNode* node) {
  Ref<SceneNode> ref(node);
  RetireSubtree(node);
  node = ref.Get();
  if (!node) return;
  // The parent is read only after the handlers have run, since they may have moved the node.
  if (SceneNode* p = node->parent_) {
    auto& v = p->children_;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& q) { return q.get() == node; });
    if (it != v.end()) v.erase(it);  // deletes the subtree
  } else {
    // The tree is deleted as owned goes out of scope. For a detached node TakeRoot returns null,
    // and the node stays with its owner.
    auto owned = TakeRoot(node);
  }
}

void Engine::DestroyComponentNow(Component* c) {
  Ref<Component> ref(c);
  RetireComponent(*c);
  if (!(c = ref.Get())) return;
  SceneNode* owner = c->node_;
  auto& v = owner->components_;
  auto it = std::find_if(v.begin(), v.end(), [&](auto& q) { return q.get() == c; });
  if (it != v.end()) {
    // Has to come before the erase, as it still needs the component.
    SceneNode::CountOnNodes(*c, -1);
    v.erase(it);  // deletes the component: only its node is used from here on
    // Takes a new number from the counter shared by all nodes, which marks this node's component
    // list as changed.
    owner->componentsVersion_ = ++SceneNode::componentChanges_;
  }
}

void Engine::FlushDestroys() {
  // Swapping the lists out lets Disabled handlers queue further destroys, which are carried out in
  // the next round of the same flush. After 16 rounds the rest waits for the next frame.
  for (int guard = 0; guard < 16 && (!destroyNodes_.empty() || !destroyComponents_.empty()); ++guard) {
    std::vector<Ref<Component>> comps;
    comps.swap(destroyComponents_);
    for (auto& r : comps)
      if (Component* c = r.Get()) DestroyComponentNow(c);
    std::vector<Ref<SceneNode>> nodes;
    nodes.swap(destroyNodes_);
    // Nodes follow components, so a component queued by itself has already gone when its node's
    // tree is retired.
    for (auto& r : nodes)
      if (SceneNode* n = r.Get()) DestroyNodeNow(n);
  }
}

void Engine::DontDestroyOnLoad(SceneNode* node) {
  if (!node) return;
  // ClearScene looks at persistent_ on roots only, so a child has to become a root for the mark to
  // count.
  if (node->parent_) node->SetParent(nullptr, true);
  node->persistent_ = true;
}

void Engine::ClearScene(bool includePersistent) {
  std::vector<Ref<SceneNode>> doomed;
  for (auto& r : roots_)
    if (includePersistent || !r->persistent_) doomed.emplace_back(r.get());
  // Every doomed tree hears its Disabled first; then all of them leave the root list in one
  // pass (removing them one by one would cost a search of the roots each).
  for (auto& r : doomed)
    if (SceneNode* n = r.Get()) {
      // Picks the tree out for the sweep below, and makes a Destroy call on this root from a
      // handler return at once.
      n->destroyPending_ = true;
      RetireSubtree(n);
    }
  std::vector<std::unique_ptr<SceneNode>> removed;
  std::erase_if(roots_, [&](std::unique_ptr<SceneNode>& r) {
    // Persistence is asked again because a persistent root may be pending from an earlier Destroy;
    // that one is left to FlushDestroys.
    if (!r->destroyPending_ || !(includePersistent || !r->persistent_)) return false;
    removed.push_back(std::move(r));
    return true;
  });
  // Deletion waits until erase_if has finished, so destructors do not run while the root list is
  // half rewritten.
  removed.clear();  // deletes the trees
}

// Follows a path of names from a root; leading slashes are ignored, so "/UI/Panel" equals
// "UI/Panel". Roots may share a name, so when the rest of the path is not found under one, the
// next is tried. Unlike the searches by tag or bare name, this one also returns inactive roots.
SceneNode* Engine::FindNode(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) return nullptr;
  std::size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (auto& r : roots_) {
    if (r->name != first) continue;
    if (slash == std::string_view::npos) return r.get();
    if (SceneNode* n = r->Find(path.substr(slash + 1))) return n;
  }
  return nullptr;
}

namespace {
// Goes depth first, a node before its children, and leaves out an inactive node with everything
// below it. With firstOnly it unwinds as soon as out holds one node.
void CollectTagged(SceneNode* n, std::string_view tag, std::vector<SceneNode*>& out, bool firstOnly) {
  if (!n->activeInHierarchy()) return;
  if (n->tag == tag) {
    out.push_back(n);
    if (firstOnly) return;
  }
  for (auto& c : n->children()) {
    CollectTagged(c.get(), tag, out, firstOnly);
    if (firstOnly && !out.empty()) return;
  }
}
SceneNode* FindNamed(SceneNode* n, std::string_view name) {
  if (!n->activeInHierarchy()) return nullptr;
  if (n->name == name) return n;
  for (auto& c : n->children())
    if (SceneNode* f = FindNamed(c.get(), name)) return f;
  return nullptr;
}
}  // namespace

SceneNode* Engine::FindWithTag(std::string_view tag) const {
  std::vector<SceneNode*> out;
  for (auto& r : roots_) {
    CollectTagged(r.get(), tag, out, true);
    if (!out.empty()) return out.front();
  }
  return nullptr;
}

// The result follows root order and then tree order, and is empty when no active node has the tag.
std::vector<SceneNode*> Engine::FindAllWithTag(std::string_view tag) const {
  std::vector<SceneNode*> out;
  for (auto& r : roots_) CollectTagged(r.get(), tag, out, false);
  return out;
}

SceneNode* Engine::FindByName(std::string_view name) const {
  for (auto& r : roots_)
    if (SceneNode* f = FindNamed(r.get(), name)) return f;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Scene loading and relaunch

void Engine::SetSceneProvider(SceneProvider provider, int count) {
  provider_ = std::move(provider);
  sceneCount_ = count;
}

// The load happens at the end of the next or current Tick. A later call replaces an earlier one,
// and a negative index cancels the request, since Tick takes it for none.
void Engine::LoadScene(int buildIndex) { pendingLoad_ = buildIndex; }

bool Engine::LoadSceneNow(int buildIndex, std::string* error) {
  if (!provider_ || buildIndex < 0 || buildIndex >= sceneCount_) {
    if (error) *error = "no scene with build index " + std::to_string(buildIndex);
    return false;
  }
  // The index was checked first, so a wrong one leaves the current scene standing. From here on
  // the old scene is gone, even if the provider fails.
  ClearScene(false);
  std::string reason;
  if (!provider_(*this, buildIndex, reason)) {
    if (error) *error = reason;
    return false;
  }
  activeScene_ = buildIndex;
  return true;
}

void Engine::KillAllRoutines() {
  // C++ forbids destroying a coroutine that is not suspended, so one that is running only loses
  // its record here. FinishRoutine frees it when it runs to its end.
  for (auto& r : routines_)
    if (r.handle && !r.running) r.handle.destroy();
  routines_.clear();
  routineIds_.clear();
  AimWaitAt(resuming_);  // a routine running now waits in no record any more
}

// Returns the engine to its first state and loads scene 0. The scene goes first, while its
// handlers can still run; the lists are cleared after that, so whatever those handlers queued is
// dropped as well. The store is not touched, so saved data outlives the relaunch, and systems are
// reset, not rebuilt.
bool Engine::Relaunch(std::string* error) {
  ClearScene(true);
  KillAllRoutines();
  invokes_.clear();
  startQueue_.clear();
  destroyNodes_.clear();
  destroyComponents_.clear();
  running_.clear();
  runningHoles_ = 0;
  pendingLoad_ = -1;
  activeScene_ = -1;
  device.quitRequested = false;
  quitDelivered_ = false;
  ResetAllStatics();
  Time fresh;
  // The physics step is a setting and is carried over; the clocks, counters and other time values
  // return to their defaults.
  fresh.fixedDeltaTime = time.fixedDeltaTime;
  time = fresh;
  physicsAccumulator_ = 0;
  for (auto& s : systems_) s->Reset();
  return LoadSceneNow(0, error);
}

// ---------------------------------------------------------------------------------------------
// Events

namespace {
// Takes the list before any handler runs, as Refs, so that handlers may destroy each other's
// components. It holds the created components of active nodes, disabled ones included.
std::vector<Ref<Component>> AllLive(const std::vector<std::unique_ptr<SceneNode>>& roots) {
  std::vector<Ref<Component>> out;
  std::function<void(const SceneNode&)> walk = [&](const SceneNode& n) {
    if (!n.activeInHierarchy()) return;
    for (auto& c : n.components())
      if (c->created()) out.emplace_back(c.get());
    for (auto& ch : n.children()) walk(*ch);
  };
  for (auto& r : roots) walk(*r);
  return out;
}
}  // namespace

void Engine::SendAppPaused(bool paused) {
  for (auto& r : AllLive(roots_))
    if (Component* c = r.Get()) c->AppPaused(paused);
}

void Engine::SendAppQuitting() {
  // Set before the handlers, and also when this is called directly, so FinishQuit does not deliver
  // the event again.
  quitDelivered_ = true;
  for (auto& r : AllLive(roots_))
    if (Component* c = r.Get()) c->AppQuitting();
}

// Tick comes here each frame for as long as quitRequested stays true; quitDelivered_ limits
// AppQuitting to one delivery until Relaunch clears it.
void Engine::FinishQuit() {
  if (device.quitRequested && !quitDelivered_) SendAppQuitting();
}

namespace {
/// Delivers one trigger event to every created component of both nodes, each naming the other
/// collider; `call` invokes the right event on a component.
template <class C, class Call>
void DeliverTriggerPair(C& a, C& b, Call call, bool stay = false) {
  // Handlers may destroy either collider, so both are held as Refs and looked up again before each
  // use.
  Ref<C> ra(&a), rb(&b);
  auto deliver = [&](SceneNode* n, const Ref<C>& other) {
    if (!n || !n->activeInHierarchy()) return;
    if (stay && !n->HandlesTriggerStay()) return;  // nothing there would hear it
    n->ForEachComponent([&](Component& c) {
      // Looked up for each component: once a handler has destroyed the other collider, the
      // remaining components are not called.
      C* o = other.Get();
      if (o && c.created()) call(c, *o);
    });
  };
  deliver(a.node(), rb);
  // If the handlers on the first node destroyed b, there is no second node left to tell.
  if (C* bb = rb.Get()) deliver(bb->node(), ra);
}
}  // namespace

void Engine::DispatchTrigger(TriggerPhase phase, Collider& a, Collider& b) {
  DeliverTriggerPair(a, b, [phase](Component& c, Collider& other) {
    switch (phase) {
      case TriggerPhase::Entered: c.TriggerEntered(other); break;
      case TriggerPhase::Stayed: c.TriggerStayed(other); break;
      case TriggerPhase::Exited: c.TriggerExited(other); break;
    }
  }, phase == TriggerPhase::Stayed);
}

void Engine::DispatchTrigger2D(TriggerPhase phase, Collider2D& a, Collider2D& b) {
  // 2D triggers report entries and exits only.
  DeliverTriggerPair(a, b, [phase](Component& c, Collider2D& other) {
    if (phase == TriggerPhase::Exited) c.TriggerExited2D(other);
    else if (phase == TriggerPhase::Entered) c.TriggerEntered2D(other);
  });
}

void Engine::SendNamedMessage(SceneNode& node, const std::string& op, const Arg& arg, bool requireReceiver) {
  // Counts components that have the operation, whether or not the call succeeds, so a failing call
  // logs its own error and not a missing receiver. An inactive node counts as having no receiver.
  int received = 0;
  if (node.activeInHierarchy()) {
    node.ForEachComponent([&](Component& c) {
      if (!c.GetType().FindOp(op)) return;
      ++received;
      std::string reason;
      if (!InvokeOp(&c, op, arg, reason)) Log::Error("SendMessage " + op + ": " + reason);
    });
  }
  if (received == 0 && requireReceiver) Log::Error("SendMessage " + op + " has no receiver!");
}

// ---------------------------------------------------------------------------------------------
// Routines and delayed calls

inline bool Engine::Due(const RoutineState& r) const {
  // Holds even a wait of zero seconds until a later frame than the recorded one.
  if (time.frameCount <= r.frame) return false;
  switch (r.kind) {
    case RoutineWaitKind::None:
    case RoutineWaitKind::NextFrame: return true;
    // A wait of 0.5 s begun at game time 10.0 is due from 10.5 on, less the small slack.
    case RoutineWaitKind::GameTime: return time.time - r.start >= r.seconds - kTimeEpsilon;
    case RoutineWaitKind::RealTime: return time.unscaledTime - r.start >= r.seconds - kTimeEpsilon;
    // The condition is asked once per pass over the routines. An empty one counts as met.
    case RoutineWaitKind::Until: return !r.until || (*r.until)();
  }
  return true;
}

// Runs the routine up to its first wait before returning, so it may already have finished when the
// caller gets the id. The host is kept by id, which lets RunRoutines notice that it has been
// destroyed.
RoutineId Engine::StartRoutine(Component& host, Routine r) {
  RoutineState state;
  const RoutineId id = nextRoutineId_++;
  state.handle = r.Release();
  state.host = host.Id();
  routines_.push_back(state);
  // routineIds_ runs parallel to routines_: the same index means the same routine, so both must
  // grow, move and shrink together.
  routineIds_.push_back(id);
  ResumeRoutine(routines_.size() - 1);
  return id;
}

inline void Engine::AimWaitAt(const Resuming& at) {
  // The target is set only if the handle still sits at the remembered index; otherwise it is null,
  // so a wait is not written into another routine's record.
  detail::gSuspendedIn = at.handle && at.index < routines_.size() && routines_[at.index].handle == at.handle
                            ? &routines_[at.index]
                            : nullptr;
}

inline void Engine::ResumeRoutine(std::size_t index) {
  RoutineState& record = routines_[index];
  // Copied out, because the record reference may dangle after resume() if the routine starts
  // another one and the list grows.
  const Routine::Handle h = record.handle;
  // Keeps the sweep and KillAllRoutines from destroying the coroutine while its code is executing.
  record.running = true;
  // The wait it suspends in is written into its record (a suspension in no wait of ours keeps
  // the last one). A routine it starts meanwhile may move the list; that one's resume aims the
  // target back at this record as it ends.
  const Resuming outer = resuming_;
  // Saved and restored like a stack. When routine A starts B, B's waits go to B's record, and once
  // B suspends the target returns to A's record, wherever that now lies.
  resuming_ = {index, h};
  detail::gSuspendedIn = &record;
  h.resume();
  resuming_ = outer;
  AimWaitAt(outer);
  // The routine may also end the scene's routines while it runs, so its record is looked up
  // again afterwards.
  RoutineState* r = index < routines_.size() && routines_[index].handle == h ? &routines_[index] : nullptr;
  if (h.done()) return FinishRoutine(r, h);
  if (r) r->running = false;
}

void Engine::FinishRoutine(RoutineState* r, Routine::Handle h) {
  // An exception that escaped the routine was stored in its promise. It is logged here and not
  // thrown on, so one failing routine does not end the frame.
  if (auto err = h.promise().error) {
    try {
      std::rethrow_exception(err);
    } catch (const std::exception& ex) {
      Log::Error(std::string("Routine failed: ") + ex.what());
    } catch (...) {
      Log::Error("Routine failed");
    }
  }
  if (!r) {
    h.destroy();  // dropped from the list while it ran
    return;
  }
  r->running = false;
  // Only marked, since removing the record now would shift the indices RunRoutines is walking. The
  // sweep there destroys the coroutine.
  r->dead = true;
  routinesToSweep_ = true;
}

// An unknown id does nothing. A routine that stops itself runs on to its next wait and is not
// resumed after that.
void Engine::StopRoutine(RoutineId id) {
  for (std::size_t i = 0; i < routineIds_.size(); ++i)
    if (routineIds_[i] == id) routines_[i].dead = routinesToSweep_ = true;
}

void Engine::StopRoutinesOf(const Component& host) {
  const std::uint64_t hostId = host.Id();
  for (auto& r : routines_)
    if (r.host == hostId) r.dead = routinesToSweep_ = true;
}

void Engine::RunRoutines() {
  // Routines started during this pass lie past n; StartRoutine has already run their first part.
  const std::size_t n = routines_.size();
  // Routines are mostly started in runs by one host, so one look-up serves a run of them, for as
  // long as no object has been destroyed since.
  std::uint64_t checkedHost = 0;
  std::uint64_t removalsSeen = 0;
  for (std::size_t i = 0; i < n; ++i) {
    RoutineState& r = routines_[i];
    if (r.dead) continue;
    if (r.host != checkedHost || detail::ObjectTable::Removals() != removalsSeen) {
      // The host no longer exists, so its routine ends without being resumed.
      if (!detail::ObjectTable::Get(r.host)) {
        r.dead = routinesToSweep_ = true;
        checkedHost = 0;
        continue;
      }
      checkedHost = r.host;
      removalsSeen = detail::ObjectTable::Removals();
    }
    if (Due(r)) ResumeRoutine(i);
  }
  if (!routinesToSweep_) return;
  // Cleared before the sweep, which sets it again if a dead routine is still running and has to
  // stay for now.
  routinesToSweep_ = false;
  // Closes the gaps in place and in order: of A, dead, C the last moves to index 1, along with its
  // id.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    RoutineState& r = routines_[i];
    if (r.dead && !r.running) {
      r.handle.destroy();
      continue;
    }
    if (r.dead) routinesToSweep_ = true;  // swept once it has returned
    if (kept != i) {
      routines_[kept] = r;
      routineIds_[kept] = routineIds_[i];
    }
    ++kept;
  }
  routines_.resize(kept);
  routineIds_.resize(kept);
  AimWaitAt(resuming_);  // records moved
}

// The due time counts in game time, so it stands still while timeScale is 0. A negative rate means
// a single call.
void Engine::AddInvoke(Component& target, const std::string& op, double delay, double rate) {
  invokes_.push_back({Ref<Component>(&target), &target, op, time.time + delay, rate, time.frameCount});
}

void Engine::CancelInvokes(const Component& target, const std::string* op) {
  // Marked and not erased, because RunInvokes may be walking the list. A null op cancels every
  // call of the target.
  for (auto& inv : invokes_)
    if (inv.targetPtr == &target && (!op || inv.op == *op)) inv.dead = true;
}

bool Engine::IsInvoking(const Component& target, const std::string& op) const {
  for (auto& inv : invokes_)
    if (!inv.dead && inv.targetPtr == &target && inv.op == op && inv.target) return true;
  return false;
}

void Engine::RunInvokes() {
  const std::size_t n = invokes_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (invokes_[i].dead) continue;
    Component* c = invokes_[i].target.Get();
    if (!c) {
      invokes_[i].dead = true;
      continue;
    }
    if (time.frameCount <= invokes_[i].frame || time.time < invokes_[i].due - kTimeEpsilon) continue;
    // The name is copied and the entry updated before the call, because the called method may add
    // invokes and so move the list.
    std::string op = invokes_[i].op;
    if (invokes_[i].rate >= 0) {
      // Counted from the due time and not from now, so late frames do not add up: a call due at
      // 1.0 with rate 0.5 that runs at 1.1 is next due at 1.5. A late call catches up by at most
      // one run per frame, and a rate of 0 runs every frame.
      invokes_[i].due += invokes_[i].rate;
      invokes_[i].frame = time.frameCount;
    } else {
      invokes_[i].dead = true;
    }
    std::string reason;
    if (!InvokeOp(c, op, Arg(), reason)) Log::Error("Trying to Invoke method: " + op + " couldn't be called: " + reason);
  }
  std::erase_if(invokes_, [](const Invoke& inv) { return inv.dead; });
}

// ---------------------------------------------------------------------------------------------
// Dumps

json DumpComponent(const Component& c) {
  json j = json::object();
  j["type"] = c.GetType().name;
  j["enabled"] = c.enabled();
  for (const FieldInfo* f : c.GetType().AllFields())
    j[f->name] = f->codec->ToJson(f->address(static_cast<Object*>(const_cast<Component*>(&c))));
  return j;
}

json DumpNode(const SceneNode& n, bool recursive) {
  json j = json::object();
  j["name"] = n.name;
  j["path"] = n.Path();
  j["tag"] = n.tag;
  // Writes the layer's name when the current engine has one for it, and the bare number otherwise,
  // as for an unnamed slot or an index outside the list.
  if (Engine::HasCurrent() && n.layer >= 0 &&
      n.layer < static_cast<int>(Engine::Current().layerNames.size()) &&
      !Engine::Current().layerNames[static_cast<std::size_t>(n.layer)].empty())
    j["layer"] = Engine::Current().layerNames[static_cast<std::size_t>(n.layer)];
  else
    j["layer"] = n.layer;
  j["active"] = n.activeSelf();
  j["activeInHierarchy"] = n.activeInHierarchy();
  // These three are relative to the parent; only worldPosition is in world space.
  j["position"] = EncodeValue(n.localPosition());
  j["rotation"] = EncodeValue(n.localRotation());
  j["scale"] = EncodeValue(n.localScale());
  j["worldPosition"] = EncodeValue(n.position());
  json comps = json::array();
  for (auto& c : n.components()) comps.push_back(DumpComponent(*c));
  j["components"] = comps;
  // Without recursion the "children" key is missing altogether, so an empty list means a node that
  // really has none.
  if (recursive) {
    json kids = json::array();
    for (auto& ch : n.children()) kids.push_back(DumpNode(*ch, true));
    j["children"] = kids;
  }
  return j;
}

}  // namespace campus
