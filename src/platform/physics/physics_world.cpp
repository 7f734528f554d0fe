#include "platform/physics/physics_world.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/engine.h"
#include "platform/physics/collider_registry.h"
#include "platform/physics/overlap.h"

namespace campus {

namespace {

btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
btTransform BtFrame(const glm::vec3& p, const glm::quat& q) { return btTransform(ToBt(q), ToBt(p)); }

// Broadphase groups of the trigger world. A pair is worth testing only when one side is a
// trigger and one side belongs to a body, so static volumes never meet each other.
enum Group : int { kTriggerStatic = 1, kTriggerBody = 2, kSolidStatic = 4, kSolidBody = 8 };

int MaskOf(int group) {
  switch (group) {
    case kTriggerStatic: return kTriggerBody | kSolidBody;
    case kTriggerBody: return kTriggerStatic | kTriggerBody | kSolidStatic | kSolidBody;
    case kSolidStatic: return kTriggerBody;
    case kSolidBody: return kTriggerStatic | kTriggerBody;
  }
  return 0;
}

enum class Kind { Box, Mesh, Sphere, Capsule };

// The scaled dimensions a Bullet shape is built from: box half extents; sphere radius in v.x;
// capsule radius in v.x and half length of its cylinder in v.y, along `axis`.
struct ShapeDims {
  Kind kind = Kind::Box;
  glm::vec3 v{0.f};
  int axis = 1;
  bool operator==(const ShapeDims&) const = default;
};

// The fields of a collider its world shape is built from, as they were when it was last measured:
// a collider whose fields and node placement are unchanged needs nothing done at a step.
struct ShapeFields {
  glm::vec3 center{0.f};
  glm::vec3 extent{0.f};  // box and mesh size; sphere radius in x; capsule radius and height
  int direction = 0;
  bool isTrigger = false;
  bool operator==(const ShapeFields&) const = default;
};

ShapeFields FieldsOf(Kind kind, const Collider& c) {
  ShapeFields f;
  f.center = c.center;
  f.isTrigger = c.isTrigger;
  switch (kind) {
    case Kind::Box: f.extent = static_cast<const BoxCollider&>(c).size; break;
    case Kind::Mesh: f.extent = static_cast<const MeshCollider&>(c).size; break;
    case Kind::Sphere: f.extent.x = static_cast<const SphereCollider&>(c).radius; break;
    case Kind::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      f.extent = {cap.radius.value(), cap.height.value(), 0.f};
      f.direction = cap.direction;
      break;
    }
  }
  return f;
}

bool KindOf(const Collider& c, Kind& kind) {
  const TypeInfo& t = c.GetType();
  if (t.IsA(BoxCollider::StaticType())) kind = Kind::Box;
  else if (t.IsA(MeshCollider::StaticType())) kind = Kind::Mesh;
  else if (t.IsA(SphereCollider::StaticType())) kind = Kind::Sphere;
  else if (t.IsA(CapsuleCollider::StaticType())) kind = Kind::Capsule;
  else return false;
  return true;
}

ShapeDims DimsOf(Kind kind, const Collider& c, const glm::vec3& scale) {
  const glm::vec3 s = glm::abs(scale);
  ShapeDims d;
  d.kind = kind;
  switch (kind) {
    case Kind::Box: d.v = glm::abs(static_cast<const BoxCollider&>(c).size.value()) * s * 0.5f; break;
    case Kind::Mesh: d.v = glm::abs(static_cast<const MeshCollider&>(c).size.value()) * s * 0.5f; break;
    case Kind::Sphere:
      d.v.x = std::abs(static_cast<const SphereCollider&>(c).radius) * std::max({s.x, s.y, s.z});
      break;
    case Kind::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      d.axis = std::clamp(cap.direction.value(), 0, 2);
      float r = std::abs(cap.radius) * std::max(s[(d.axis + 1) % 3], s[(d.axis + 2) % 3]);
      float h = std::abs(cap.height) * s[d.axis];
      d.v = {r, std::max(0.f, h * 0.5f - r), 0.f};
      break;
    }
  }
  return d;
}

std::unique_ptr<btCollisionShape> MakeShape(const ShapeDims& d) {
  switch (d.kind) {
    case Kind::Box:
    case Kind::Mesh: {
      auto box = std::make_unique<btBoxShape>(ToBt(d.v));
      // Bullet keeps its margin inside the box; thin boxes need a thinner one.
      box->setMargin(physics_detail::BoxMargin(d.v));
      return box;
    }
    case Kind::Sphere: return std::make_unique<btSphereShape>(d.v.x);
    case Kind::Capsule:
      if (d.axis == 0) return std::make_unique<btCapsuleShapeX>(d.v.x, 2 * d.v.y);
      if (d.axis == 2) return std::make_unique<btCapsuleShapeZ>(d.v.x, 2 * d.v.y);
      return std::make_unique<btCapsuleShape>(d.v.x, 2 * d.v.y);
  }
  return nullptr;
}

// The tree broadphase of a collision world. Bullet keeps objects that have not moved for two steps
// in a tree of their own and, whenever one joins that tree, spends the next hundred steps
// re-balancing it a percent of its size at a time: after a scene load of thousands of volumes, or
// once per character pausing in a world of 100,000. Here that tree is rebuilt at once when a batch
// has joined it, and otherwise left as it is.
// It also takes a batch of resting objects (a scene's static volumes) straight into the resting
// tree: no insertion at all for a large batch (the tree is built from all its leaves at once), no
// pair search, and the batch paired with the moving objects in one walk of both trees, instead of
// an insertion among the moving ones with two searches each and a move to the resting tree two
// steps later.
struct Broadphase final : btDbvtBroadphase {
  Broadphase() { m_fupdates = 0; }

  int Resting() const { return m_sets[FIXED_SET].m_leaves; }
  /// After the broadphase's own update, given the size its resting tree had before.
  void Settle(int restingBefore) {
    if (Grown(Resting() - restingBefore, Resting())) Rebuild({});
  }

  void BeginBatch() { batching = true; }
  void EndBatch() {
    PlaceBatch();
    batching = false;
    if (!placed) return;
    placed = false;
    // Every moving object meets the batch here; the pair cache keeps a pair it has once.
    struct AddPairs final : btDbvt::ICollide {
      btOverlappingPairCache* cache;
      void Process(const btDbvtNode* a, const btDbvtNode* b) override {
        cache->addOverlappingPair(static_cast<btDbvtProxy*>(a->data), static_cast<btDbvtProxy*>(b->data));
      }
    } add;
    add.cache = m_paircache;
    m_sets[DYNAMIC_SET].collideTTpersistentStack(m_sets[DYNAMIC_SET].m_root, m_sets[FIXED_SET].m_root, add);
  }

  btBroadphaseProxy* createProxy(const btVector3& lo, const btVector3& hi, int shapeType, void* user, int group,
                                 int mask, btDispatcher* dispatcher) override {
    if (!batching) return btDbvtBroadphase::createProxy(lo, hi, shapeType, user, group, mask, dispatcher);
    // As the base class makes a proxy, but for the resting tree (its leaf made when the batch is
    // placed) and on its stage list.
    auto* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16)) btDbvtProxy(lo, hi, user, group, mask);
    proxy->stage = STAGECOUNT;
    proxy->m_uniqueId = ++m_gid;
    proxy->leaf = nullptr;
    btDbvtProxy*& list = m_stageRoots[STAGECOUNT];
    proxy->links[0] = nullptr;
    proxy->links[1] = list;
    if (list) list->links[0] = proxy;
    list = proxy;
    batch.push_back(proxy);
    return proxy;
  }
  // Whatever reaches the trees while a batch is open finds its leaves in place.
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
    PlaceBatch();
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
  }
  void setAabb(btBroadphaseProxy* proxy, const btVector3& lo, const btVector3& hi, btDispatcher* dispatcher) override {
    PlaceBatch();
    btDbvtBroadphase::setAabb(proxy, lo, hi, dispatcher);
  }
  void aabbTest(const btVector3& lo, const btVector3& hi, btBroadphaseAabbCallback& callback) override {
    PlaceBatch();
    btDbvtBroadphase::aabbTest(lo, hi, callback);
  }
  void rayTest(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& callback, const btVector3& lo,
               const btVector3& hi) override {
    PlaceBatch();
    btDbvtBroadphase::rayTest(from, to, callback, lo, hi);
  }

 private:
  // A tree that `joined` of its `total` leaves joined lately is rebuilt when they are a large part
  // of it; a few leaves go in one by one.
  static bool Grown(int joined, int total) { return joined > 256 && joined * 8 > total; }

  void PlaceBatch() {
    if (batch.empty()) return;
    placed = true;
    btDbvt& resting = m_sets[FIXED_SET];
    const int joined = static_cast<int>(batch.size());
    if (Grown(joined, resting.m_leaves + joined)) {
      Rebuild(batch);
    } else {
      for (btDbvtProxy* proxy : batch)
        proxy->leaf = resting.insert(btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax), proxy);
    }
    batch.clear();
  }

  // A leaf's bounds and proxy while the tree is built.
  struct Item {
    btVector3 lo, hi;
    btDbvtProxy* proxy;
  };

  // Rebuilds the resting tree from its leaves and the proxies `added` (not yet in it): the leaves
  // are put in the order of a Z curve through their centres (a radix sort) and the tree halves
  // that order at every level, so it is balanced and its nodes hold leaves near each other. Nodes
  // are made parent before children and leaves in the order of space, so a search of the tree
  // reads memory mostly forward. Instead of Bullet's insertion of each leaf and its top-down
  // rebuild: a few passes over arrays.
  void Rebuild(const std::vector<btDbvtProxy*>& added) {
    btDbvt& resting = m_sets[FIXED_SET];
    std::vector<Item> items;
    items.reserve(static_cast<std::size_t>(resting.m_leaves) + added.size());
    if (resting.m_root) TakeLeaves(resting.m_root, items);
    for (btDbvtProxy* proxy : added) items.push_back({proxy->m_aabbMin, proxy->m_aabbMax, proxy});
    InZOrder(items);
    resting.m_root = items.empty() ? nullptr : Build(items.data(), items.data() + items.size(), nullptr);
    resting.m_leaves = static_cast<int>(items.size());
    m_fixedleft = 0;
  }

  // Collects the leaves below `n` and frees every node (leaves are made again).
  static void TakeLeaves(btDbvtNode* n, std::vector<Item>& out) {
    if (n->isleaf()) {
      out.push_back({n->volume.Mins(), n->volume.Maxs(), static_cast<btDbvtProxy*>(n->data)});
    } else {
      TakeLeaves(n->childs[0], out);
      TakeLeaves(n->childs[1], out);
    }
    btAlignedFree(n);
  }

  // Sorts the items by the Z-curve code of their centres (10 bits per axis over the items' span).
  static void InZOrder(std::vector<Item>& items) {
    if (items.size() < 2) return;
    btVector3 lo = items[0].lo + items[0].hi, hi = lo;
    for (const Item& i : items) {
      lo.setMin(i.lo + i.hi);
      hi.setMax(i.lo + i.hi);
    }
    const btVector3 span = hi - lo;
    auto spread = [](std::uint32_t v) {  // 10 bits to every third of 30
      v = (v | (v << 16)) & 0x030000FFu;
      v = (v | (v << 8)) & 0x0300F00Fu;
      v = (v | (v << 4)) & 0x030C30C3u;
      return (v | (v << 2)) & 0x09249249u;
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keys(items.size()), sorted(items.size());
    for (std::size_t n = 0; n < items.size(); ++n) {
      const btVector3 c = items[n].lo + items[n].hi - lo;
      std::uint32_t code = 0;
      for (int a = 0; a < 3; ++a) {
        const float t = span[a] > 0 ? c[a] / span[a] : 0.f;
        code |= spread(static_cast<std::uint32_t>(std::clamp(t, 0.f, 1.f) * 1023.f)) << (2 - a);
      }
      keys[n] = {code, static_cast<std::uint32_t>(n)};
    }
    for (int shift = 0; shift < 32; shift += 8) {  // least significant byte first, stable
      std::size_t count[257] = {};
      for (const auto& k : keys) ++count[((k.first >> shift) & 0xFFu) + 1];
      for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
      for (const auto& k : keys) sorted[count[(k.first >> shift) & 0xFFu]++] = k;
      keys.swap(sorted);
    }
    std::vector<Item> ordered;
    ordered.reserve(items.size());
    for (const auto& k : keys) ordered.push_back(items[k.second]);
    items.swap(ordered);
  }

  static btDbvtNode* Build(Item* begin, Item* end, btDbvtNode* parent) {
    // Nodes are made as Bullet makes its own, so that the tree frees them as its own.
    auto* node = new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode();
    node->parent = parent;
    if (end - begin == 1) {
      node->volume = btDbvtVolume::FromMM(begin->lo, begin->hi);
      node->data = begin->proxy;
      node->childs[1] = nullptr;
      begin->proxy->leaf = node;
      return node;
    }
    Item* mid = begin + (end - begin) / 2;
    node->childs[0] = Build(begin, mid, node);
    node->childs[1] = Build(mid, end, node);
    Merge(node->childs[0]->volume, node->childs[1]->volume, node->volume);
    return node;
  }

  bool batching = false;
  bool placed = false;  // a batch went into the resting tree since it opened
  std::vector<btDbvtProxy*> batch;  // its proxies still without a leaf
};

bool InMask(int layer, int mask) { return layer >= 0 && layer < 32 && ((static_cast<unsigned>(mask) >> layer) & 1u); }

// Damping that Bullet applies as v *= (1 - d)^dt, chosen so one step scales v by 1 / (1 + drag·dt).
float BulletDamping(float drag, float dt) {
  if (drag <= 0 || dt <= 0) return 0;
  float perStep = 1.f / (1.f + drag * dt);
  return std::clamp(1.f - std::pow(perStep, 1.f / dt), 0.f, 1.f);
}

bool Near(const btTransform& a, const btTransform& b) {
  return (a.getOrigin() - b.getOrigin()).length2() < 1e-6f &&
         std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1.f) < 1e-6f;
}

physics_detail::PlacedShape Placed(const ShapeDims& d, const glm::vec3& pos, const glm::quat& rot) {
  using physics_detail::ShapeKind;
  physics_detail::PlacedShape s;
  s.kind = d.kind == Kind::Sphere ? ShapeKind::Sphere : d.kind == Kind::Capsule ? ShapeKind::Capsule : ShapeKind::Box;
  s.v = d.v;
  s.axis = d.axis;
  s.pos = pos;
  s.rot = rot;
  return s;
}

// Whether a placed shape overlaps a collider's Bullet object (touching counts): exactly for the
// pairs of kinds that have an exact test, else by GJK.
bool Overlap(const physics_detail::PlacedShape& a, const btConvexShape& shapeA, const btTransform& ta,
             const physics_detail::PlacedShape& b, const btCollisionObject& ob) {
  if (std::optional<bool> exact = physics_detail::ExactOverlap(a, b)) return *exact;
  return physics_detail::GjkOverlap(shapeA, ta, *static_cast<const btConvexShape*>(ob.getCollisionShape()),
                                    ob.getWorldTransform());
}
// The same for two colliders' objects (read only when GJK needs them).
bool Overlap(const physics_detail::PlacedShape& a, const btCollisionObject& oa, const physics_detail::PlacedShape& b,
             const btCollisionObject& ob) {
  if (std::optional<bool> exact = physics_detail::ExactOverlap(a, b)) return *exact;
  return physics_detail::GjkOverlap(*static_cast<const btConvexShape*>(oa.getCollisionShape()), oa.getWorldTransform(),
                                    *static_cast<const btConvexShape*>(ob.getCollisionShape()), ob.getWorldTransform());
}

// The registry's records of a collider and a body.
struct Body;

// How a collider takes part in the simulation world.
enum class Role { None, TriggerOnly, Static, Kinematic, DynamicPart };

// Aligned to a cache line, with what trigger detection reads of it (key, collider, the change
// mark, placement and shape) in its first two lines.
struct alignas(64) Entry : physics_detail::ColliderRecord<Collider, Body> {
  // The trigger detection its Bullet object last changed before (placement, shape, group): a pair
  // of colliders neither of which changed since the last detection touches as it did then.
  std::uint64_t changedBefore = 0;
  glm::vec3 pos{0.f};
  glm::quat rot{1.f, 0.f, 0.f, 0.f};
  ShapeDims dims;
  Kind kind = Kind::Box;
  // Until its first step (or query) a new collider has no Bullet objects: fields set after it
  // was added are then read once, and it is put in the broadphase once.
  bool pending = false;
  bool isTrigger = false;
  // What the placement and shape were measured from: the node's placement stamp and the fields.
  std::uint64_t stamp = 0;
  ShapeFields fields;
  std::uint64_t syncedAt = 0;  // the last sync that brought it up to date
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> query;  // in the trigger and query world
  bool inQuery = false;
  int group = 0;
  Body* queryBody = nullptr;       // the body the pair filter last saw
  Role role = Role::None;
  std::unique_ptr<btCollisionObject> sim;  // static or kinematic solid in the simulation world
  Body* simBody = nullptr;         // the dynamic body whose compound holds this collider
};

struct Body : physics_detail::BodyRecord<Rigidbody, Entry> {
  std::vector<Entry*> parts;    // its solid colliders, while it is dynamic
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btSphereShape> placeholder;  // stands in while it has no solid collider
  glm::vec3 writtenPos{0.f};
  glm::quat writtenRot{1.f, 0.f, 0.f, 0.f};
  glm::vec3 writtenVel{0.f}, writtenAngVel{0.f};
  float mass = -1, drag = -1, angularDrag = -1, dt = -1;
  bool freeze = false;
  glm::vec3 appliedGravity{NAN};
};

}  // namespace

struct PhysicsWorld::Impl final
    : physics_detail::ColliderRegistry<PhysicsWorld::Impl, Collider, Rigidbody, Entry, Body>,
      ColliderWatcher {
  // The pair filter of the trigger world: groups, and never two colliders of one body.
  struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
          !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
      auto* a = static_cast<Entry*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
      auto* b = static_cast<Entry*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
      return !(a && b && a->body && a->body == b->body);
    }
  };

  Impl()
      : ColliderRegistry([](TriggerPhase phase, Collider& a, Collider& b) { Engine::Current().DispatchTrigger(phase, a, b); },
                         true) {
    queryBroadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    // Leaves of moving colliders are stretched ahead of their motion by twice their own size, so
    // a walking character re-enters the tree (and searches the resting one) every twenty steps or
    // so instead of every few; the pairs of stretched leaves that do not touch are set apart by
    // their bounds before any shape test.
    queryBroadphase.setVelocityPrediction(4.f);
    // Placements are pushed by this class only when they change; static objects stay put.
    query.setForceUpdateAllAabbs(false);
    sim.setForceUpdateAllAabbs(false);
    sim.setGravity(ToBt(gravity));
  }

  ~Impl() {
    for (auto& e : entries) {
      if (Collider* c = e->collider.Get()) c->Watch(nullptr, nullptr);
      if (e->inQuery) query.removeCollisionObject(e->query.get());
      if (e->sim) sim.removeCollisionObject(e->sim.get());
    }
    for (auto& b : bodies)
      if (b->body) sim.removeRigidBody(b->body.get());
    // The records hold Bullet objects: they go before the worlds they were in.
    entries.clear();
    bodies.clear();
  }

  // --- membership

  // Measures the collider (below) and keeps what it was measured from, so the next step can tell
  // whether it needs measuring again. The node is settled first: its stamp changes again only
  // when its placement does.
  void MeasureKept(Entry& e, const Collider& c, glm::vec3& pos, glm::quat& rot, ShapeDims& dims) const {
    const SceneNode* n = c.node();
    n->Settle();
    e.stamp = n->placementStamp();
    e.fields = FieldsOf(e.kind, c);
    Measure(e, c, pos, rot, dims);
  }

  // Whether nothing the collider was measured from has changed since: its node's placement
  // stamp and its fields.
  static bool Unchanged(const Entry& e, const Collider& c) {
    return c.node()->placementStamp() == e.stamp && FieldsOf(e.kind, c) == e.fields;
  }

  // The collider's centre in the world, its node's world rotation and its scale, in one walk up
  // the hierarchy.
  void Measure(const Entry& e, const Collider& c, glm::vec3& pos, glm::quat& rot, ShapeDims& dims) const {
    pos = c.center;
    rot = glm::quat(1.f, 0.f, 0.f, 0.f);
    glm::vec3 scale(1.f);
    for (const SceneNode* n = c.node(); n; n = n->parent()) {
      glm::vec3 s = n->localScale();
      glm::quat q = n->localRotation();
      pos = n->localPosition() + q * (s * pos);
      rot = q * rot;
      scale = s * scale;
    }
    dims = DimsOf(e.kind, c, scale);
  }

  void Changed(Entry& e) const { e.changedBefore = detections + 1; }

  void AddQuery(Entry& e) {
    Changed(e);
    e.group = e.isTrigger ? (e.body ? kTriggerBody : kTriggerStatic) : (e.body ? kSolidBody : kSolidStatic);
    e.queryBody = e.body;
    query.addCollisionObject(e.query.get(), e.group, MaskOf(e.group));
    e.inQuery = true;
  }
  void RemoveQuery(Entry& e) {
    if (e.inQuery) query.removeCollisionObject(e.query.get());
    e.inQuery = false;
  }

  // Takes the collider out of the simulation world: its own solid object, or its part of a
  // dynamic body's compound.
  void LeaveSimulation(Entry& e) {
    if (e.sim) {
      sim.removeCollisionObject(e.sim.get());
      e.sim.reset();
    }
    if (Body* old = e.simBody) {
      old->parts.erase(std::remove(old->parts.begin(), old->parts.end(), &e), old->parts.end());
      e.simBody = nullptr;
      RebuildCompound(*old);
    }
  }

  // Puts the collider's Bullet objects where its trigger flag and its body say they belong.
  void Represent(Entry& e) {
    if (e.pending) return;  // placed when it is built
    int group = e.isTrigger ? (e.body ? kTriggerBody : kTriggerStatic) : (e.body ? kSolidBody : kSolidStatic);
    if (!e.inQuery || group != e.group || e.body != e.queryBody) {
      RemoveQuery(e);
      AddQuery(e);
    }
    Role role = e.isTrigger ? Role::TriggerOnly
                : !e.body   ? Role::Static
                : e.body->body ? Role::DynamicPart
                               : Role::Kinematic;
    Body* simBody = role == Role::DynamicPart ? e.body : nullptr;
    if (role == e.role && simBody == e.simBody) return;
    LeaveSimulation(e);
    e.role = role;
    if (role == Role::Static || role == Role::Kinematic) {
      e.sim = std::make_unique<btCollisionObject>();
      e.sim->setCollisionShape(e.shape.get());
      e.sim->setWorldTransform(BtFrame(e.pos, e.rot));
      e.sim->setUserPointer(&e);
      if (role == Role::Static) {
        e.sim->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        e.sim->setActivationState(ISLAND_SLEEPING);
      } else {
        e.sim->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
        e.sim->setActivationState(DISABLE_DEACTIVATION);
      }
      sim.addCollisionObject(e.sim.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    } else if (role == Role::DynamicPart) {
      e.simBody = simBody;
      simBody->parts.push_back(&e);
      RebuildCompound(*simBody);
    }
  }

  // The registry's hooks: a collider moving to another body, or leaving the world; a body leaving.
  void Attach(Entry& e, Body* body) {
    if (body == e.body) return;
    SetBody(e, body);
    Represent(e);
  }

  void Release(Entry& e) {
    RemoveQuery(e);
    LeaveSimulation(e);
  }

  // A collider's record is its watch tag: no index to keep, and the collider is watched from the
  // moment it joins.
  Entry* RecordOf(const Collider& c) const {
    return c.watcher() == static_cast<const ColliderWatcher*>(this) ? static_cast<Entry*>(c.watchTag()) : nullptr;
  }
  void Index(Collider& c, Entry& e) { c.Watch(this, &e); }
  void Unindex(Entry& e) {
    if (Collider* c = e.collider.Get(); c && RecordOf(*c) == &e) c->Watch(nullptr, nullptr);
  }

  // A watched collider's fields or node changed, or it is going: it is looked at next time.
  void ColliderChanged(Collider& c) override {
    if (auto* e = static_cast<Entry*>(c.watchTag())) Note(*e);
  }

  void BodyLeaving(Body& b) {
    if (b.body) {
      sim.removeRigidBody(b.body.get());
      b.parts.clear();
      for (Entry* m : b.members) m->simBody = nullptr;
      b.body.reset();
    }
    for (Entry* m : b.members) m->role = Role::None;
  }

  void BodyLeft(Body&) {}

  void SetShape(Entry& e, std::unique_ptr<btCollisionShape> shape) {
    Changed(e);
    std::unique_ptr<btCollisionShape> old = std::move(e.shape);
    e.shape = std::move(shape);
    bool wasIn = e.inQuery;
    RemoveQuery(e);
    e.query->setCollisionShape(e.shape.get());
    if (wasIn) AddQuery(e);
    if (e.sim) {
      sim.removeCollisionObject(e.sim.get());
      e.sim->setCollisionShape(e.shape.get());
      sim.addCollisionObject(e.sim.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }
    if (e.simBody) RebuildCompound(*e.simBody);
    // `old` is released here, after nothing refers to it any more.
  }

  void Place(Entry& e) {
    Changed(e);
    btTransform t = BtFrame(e.pos, e.rot);
    e.query->setWorldTransform(t);
    if (e.inQuery) query.updateSingleAabb(e.query.get());
    if (e.sim) {
      e.sim->setWorldTransform(t);
      sim.updateSingleAabb(e.sim.get());
    }
  }

  // Brings one collider up to date with its component and node.
  void Refresh(Entry& e, const Collider& c) {
    glm::vec3 pos;
    glm::quat rot;
    ShapeDims dims;
    MeasureKept(e, c, pos, rot, dims);
    if (!(dims == e.dims)) {
      e.dims = dims;
      SetShape(e, MakeShape(dims));
    }
    if (c.isTrigger != e.isTrigger) {
      e.isTrigger = c.isTrigger;
      Represent(e);
    }
    if (pos != e.pos || rot != e.rot) {
      e.pos = pos;
      e.rot = rot;
      Place(e);
    } else {
      KeepAmongMoving(e);
    }
  }

  // The broadphase moves a collider that has not moved for two steps into its tree of static
  // ones, and back when it moves again; a body's colliders are touched every step so that a
  // character pausing between strides stays among the moving ones.
  void KeepAmongMoving(Entry& e) {
    if (e.body && e.inQuery) query.updateSingleAabb(e.query.get());
  }

  // --- bodies

  btTransform BodyFrame(const Body& b) const {
    const SceneNode* n = b.rb.Get()->node();
    return BtFrame(n->position(), n->rotation());
  }

  void RebuildCompound(Body& b) {
    if (!b.body || !b.rb) return;
    auto compound = std::make_unique<btCompoundShape>(false);
    btTransform inv = BodyFrame(b).inverse();
    for (Entry* part : b.parts) {
      Collider* c = part->collider.Get();
      if (!c || !part->shape) continue;
      glm::vec3 pos;
      glm::quat rot;
      ShapeDims dims;
      Measure(*part, *c, pos, rot, dims);
      compound->addChildShape(inv * BtFrame(pos, rot), part->shape.get());
    }
    sim.removeRigidBody(b.body.get());
    bool empty = compound->getNumChildShapes() == 0;
    b.body->setCollisionShape(empty ? static_cast<btCollisionShape*>(b.placeholder.get()) : compound.get());
    b.mass = -1;  // inertia follows the new shape
    ApplySettings(b, *b.rb.Get(), b.dt > 0 ? b.dt : 0.02f);
    if (empty) sim.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, 0);
    else sim.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b.compound = std::move(compound);
  }

  void ApplySettings(Body& b, const Rigidbody& rb, float dt) {
    btRigidBody& body = *b.body;
    float mass = std::max(rb.mass, 1e-7f);
    if (mass != b.mass || rb.freezeRotation != b.freeze) {
      btVector3 inertia(0, 0, 0);
      body.getCollisionShape()->calculateLocalInertia(mass, inertia);
      body.setMassProps(mass, inertia);
      body.setAngularFactor(rb.freezeRotation ? 0.f : 1.f);
      body.updateInertiaTensor();
      b.mass = mass;
      b.freeze = rb.freezeRotation;
      b.appliedGravity = glm::vec3(NAN);  // gravity is kept as a force, so it follows the mass
    }
    glm::vec3 g = rb.useGravity ? gravity : glm::vec3(0.f);
    if (g != b.appliedGravity) {
      body.setGravity(ToBt(g));
      b.appliedGravity = g;
    }
    if (rb.drag != b.drag || rb.angularDrag != b.angularDrag || dt != b.dt) {
      body.setDamping(BulletDamping(rb.drag, dt), BulletDamping(rb.angularDrag, dt));
      b.drag = rb.drag;
      b.angularDrag = rb.angularDrag;
      b.dt = dt;
    }
  }

  // Gives the body a Bullet rigid body (dynamic) or takes it away (kinematic).
  void SetDynamic(Body& b, bool dynamic) {
    if (dynamic == (b.body != nullptr)) return;
    Rigidbody* rb = b.rb.Get();
    if (dynamic) {
      b.placeholder = std::make_unique<btSphereShape>(0.5f);
      btRigidBody::btRigidBodyConstructionInfo info(1.f, nullptr, b.placeholder.get());
      b.body = std::make_unique<btRigidBody>(info);
      b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      b.body->setActivationState(DISABLE_DEACTIVATION);
      b.body->setWorldTransform(BodyFrame(b));
      b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
      b.body->setLinearVelocity(ToBt(rb->velocity));
      b.body->setAngularVelocity(ToBt(rb->angularVelocity));
      const SceneNode* n = rb->node();
      b.writtenPos = n->position();
      b.writtenRot = n->rotation();
      b.writtenVel = rb->velocity;
      b.writtenAngVel = rb->angularVelocity;
      b.mass = -1;
      b.appliedGravity = glm::vec3(NAN);
      sim.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, 0);
      ApplySettings(b, *rb, b.dt > 0 ? b.dt : 0.02f);
      for (Entry* m : std::vector<Entry*>(b.members)) Represent(*m);
    } else {
      sim.removeRigidBody(b.body.get());
      b.parts.clear();
      for (Entry* m : b.members) m->simBody = nullptr;
      b.body.reset();
      b.compound.reset();
      b.placeholder.reset();
      for (Entry* m : std::vector<Entry*>(b.members)) {
        m->role = Role::None;
        Represent(*m);
      }
    }
  }

  bool Accepts(const Entry* e, int layerMask, bool hitTriggers) const {
    if (!e) return false;
    const Collider* c = e->collider.Get();
    if (!c || !c->node()) return false;
    if (!hitTriggers && c->isTrigger) return false;
    return InMask(c->node()->layer, layerMask);
  }

  // --- the step

  // Builds the Bullet objects of the colliders that joined since the last step or query: as
  // they are now when a step follows (which would bring them up to date anyway), else as they
  // were when they joined, which is what a query between a join and the next step sees.
  void BuildPending(bool asTheyAreNow) {
    if (pendingEntries.empty()) return;
    // Those without a body go first, as one batch into the broadphases' resting trees; those of
    // bodies then join one at a time, meeting everything.
    queryBroadphase.BeginBatch();
    simBroadphase.BeginBatch();
    for (bool batch : {true, false}) {
      if (!batch) {
        queryBroadphase.EndBatch();
        simBroadphase.EndBatch();
      }
      for (const auto& [e, key] : pendingEntries) {
        if (e->key != key || !e->pending) continue;  // left (its record may serve another by now)
        if ((e->body == nullptr) != batch) continue;
        if (e->noted) {
          // Written, moved or gone since it joined (a collider nobody noted is as it joined).
          Collider* c = e->collider.Get();
          if (!c || !c->node()) continue;  // gone: the next sync drops it
          if (asTheyAreNow) {
            e->noted = false;  // looked at here rather than by the sync
            if (!Unchanged(*e, *c)) {
              e->isTrigger = c->isTrigger;
              MeasureKept(*e, *c, e->pos, e->rot, e->dims);
            }
          }
        }
        Build(*e);
      }
    }
    pendingEntries.clear();
  }

  void Build(Entry& e) {
    e.pending = false;
    e.shape = MakeShape(e.dims);
    if (!e.query) {
      e.query = std::make_unique<btCollisionObject>();
      e.query->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
      e.query->setActivationState(DISABLE_DEACTIVATION);
    }
    e.query->setUserPointer(&e);
    e.query->setCollisionShape(e.shape.get());
    e.query->setWorldTransform(BtFrame(e.pos, e.rot));
    Represent(e);
  }

  // Brings the colliders up to date with their components and nodes. Only those whose node moved
  // or whose fields were written are looked at (they were noted then), and measured if that
  // changed anything, so resting volumes cost nothing.
  void SyncColliders(bool includeDynamicParts) {
    BuildPending(true);
    const std::uint64_t sync = ++syncs;
    auto skipped = [&](const Entry& e) { return !includeDynamicParts && e.body && e.body->body; };
    ForEachNotedCollider(
        [&](Entry& e, Collider& c) {
          if (skipped(e)) {
            Note(e);  // follows its body after the simulation; looked at again next time
            return;
          }
          Refresh(e, c);
          e.syncedAt = sync;
        },
        [&](Entry& e, const Collider& c) {
          ++lookedAt;
          return Unchanged(e, c);
        });
    for (auto& b : bodies)
      for (Entry* m : b->members)
        if (m->syncedAt != sync && !skipped(*m)) KeepAmongMoving(*m);
  }

  void StepBodies(float dt) {
    ForEachLiveBody([&](Body& b, Rigidbody& body) {
      Rigidbody* rb = &body;
      SetDynamic(b, !rb->isKinematic);
      glm::vec3 dv = rb->TakeVelocityChange(std::max(rb->mass, 1e-7f), dt);
      if (!b.body) return;
      ApplySettings(b, *rb, dt);
      const SceneNode* n = rb->node();
      glm::vec3 pos = n->position();
      glm::quat rot = n->rotation();
      if (pos != b.writtenPos || rot != b.writtenRot) {
        // Moved by code since the last step: the body jumps there.
        b.body->setWorldTransform(BtFrame(pos, rot));
        b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
        sim.updateSingleAabb(b.body.get());
        b.writtenPos = pos;
        b.writtenRot = rot;
      }
      if (rb->velocity != b.writtenVel) b.body->setLinearVelocity(ToBt(rb->velocity));
      if (rb->angularVelocity != b.writtenAngVel) b.body->setAngularVelocity(ToBt(rb->angularVelocity));
      if (dv != glm::vec3(0.f)) b.body->setLinearVelocity(b.body->getLinearVelocity() + ToBt(dv));
    });
  }

  void WriteBackBodies() {
    for (auto& bp : bodies) {
      Body& b = *bp;
      Rigidbody* rb = b.rb.Get();
      if (!b.body || !rb || !rb->node()) continue;
      SceneNode* n = rb->node();
      const btTransform& t = b.body->getWorldTransform();
      glm::vec3 pos = ToGlm(t.getOrigin());
      glm::quat rot = ToGlm(t.getRotation());
      if (pos != b.writtenPos) n->SetPosition(pos);
      if (rot != b.writtenRot && !rb->freezeRotation) n->SetRotation(rot);
      b.writtenPos = n->position();
      b.writtenRot = n->rotation();
      rb->velocity = ToGlm(b.body->getLinearVelocity());
      rb->angularVelocity = ToGlm(b.body->getAngularVelocity());
      b.writtenVel = rb->velocity;
      b.writtenAngVel = rb->angularVelocity;
    }
  }

  void FollowBodies() {
    for (auto& bp : bodies) {
      Body& b = *bp;
      if (!b.body || !b.rb) continue;
      for (Entry* m : std::vector<Entry*>(b.members))
        if (Collider* c = m->collider.Get(); c && c->node()) Refresh(*m, *c);
      // A collider moved relative to its body changes the body's shape.
      const auto* compound = b.compound.get();
      if (!compound || compound->getNumChildShapes() != static_cast<int>(b.parts.size())) continue;
      btTransform inv = BodyFrame(b).inverse();
      for (std::size_t i = 0; i < b.parts.size(); ++i)
        if (!Near(compound->getChildTransform(static_cast<int>(i)), inv * BtFrame(b.parts[i]->pos, b.parts[i]->rot))) {
          RebuildCompound(b);
          break;
        }
    }
  }

  std::vector<physics_detail::TriggerPairs<Collider>::Touch>& DetectTouches() {
    // The broadphase keeps the pairs whose bounds overlap and that the pair filter lets through;
    // each is then tested on the shapes themselves.
    const int resting = queryBroadphase.Resting();
    query.computeOverlappingPairs();
    queryBroadphase.Settle(resting);
    const btBroadphasePairArray& candidates = queryBroadphase.getOverlappingPairCache()->getOverlappingPairArray();
    const std::uint64_t detection = ++detections;
    // The buffer is kept between steps, so a steady scene allocates nothing here.
    std::vector<physics_detail::TriggerPairs<Collider>::Touch>& touches = touchBuffer;
    touches.clear();
    for (int i = 0; i < candidates.size(); ++i) {
      const btBroadphaseProxy* pa = candidates[i].m_pProxy0;
      const btBroadphaseProxy* pb = candidates[i].m_pProxy1;
      // The broadphase pairs stretched leaves; the bounds the shapes have now (padded by Bullet's
      // contact threshold) set apart most of the pairs that cannot touch, before anything else
      // of the two is read. Such a pair did not touch at the last detection either, if neither
      // side changed since: its bounds were the same.
      if (!TestAabbAgainstAabb2(pa->m_aabbMin, pa->m_aabbMax, pb->m_aabbMin, pb->m_aabbMax)) continue;
      const auto* oa = static_cast<const btCollisionObject*>(pa->m_clientObject);
      const auto* ob = static_cast<const btCollisionObject*>(pb->m_clientObject);
      auto* a = static_cast<Entry*>(oa->getUserPointer());
      auto* b = static_cast<Entry*>(ob->getUserPointer());
      if (!a || !b) continue;
      if (a->changedBefore < detection && b->changedBefore < detection) {
        // Neither moved nor changed since the last detection: the pair touches as it did then (a
        // pair that was not a candidate then did not touch, for bounds hold their shapes).
        if (pairs.Found(a->key, b->key)) touches.push_back({a->key, b->key, a->collider, b->collider});
        continue;
      }
      ++overlapTests;
      if (Overlap(Placed(a->dims, a->pos, a->rot), *oa, Placed(b->dims, b->pos, b->rot), *ob))
        touches.push_back({a->key, b->key, a->collider, b->collider});
    }
    return touches;
  }

  // Bullet's pools of contact manifolds and collision algorithms, made and touched whole with the
  // world (4,096 of each by default: megabytes, a few milliseconds of page faults at every start).
  // Past a pool's end Bullet takes from the heap, so their size changes nothing but that cost.
  static constexpr int kQueryPool = 64;  // the query world keeps no contacts between steps
  static constexpr int kSimPool = 512;
  static btDefaultCollisionConstructionInfo PoolsOf(int size) {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = size;
    info.m_defaultMaxCollisionAlgorithmPoolSize = size;
    return info;
  }

  // Collision worlds: `query` holds every collider (triggers, queries); `sim` holds what dynamic
  // bodies collide with, and the bodies.
  btDefaultCollisionConfiguration queryConfig{PoolsOf(kQueryPool)};
  btCollisionDispatcher queryDispatcher{&queryConfig};
  Broadphase queryBroadphase;
  PairFilter filter;
  btCollisionWorld query{&queryDispatcher, &queryBroadphase, &queryConfig};
  std::vector<physics_detail::TriggerPairs<Collider>::Touch> touchBuffer;  // a step's touches

  btDefaultCollisionConfiguration simConfig{PoolsOf(kSimPool)};
  btCollisionDispatcher simDispatcher{&simConfig};
  Broadphase simBroadphase;
  std::uint64_t detections = 0;    // trigger detections made
  std::uint64_t syncs = 0;         // collider syncs made
  std::uint64_t lookedAt = 0;      // colliders they looked at
  std::uint64_t overlapTests = 0;  // shape tests made by them
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld sim{&simDispatcher, &simBroadphase, &solver, &simConfig};

  glm::vec3 gravity{0.f, -9.81f, 0.f};
  std::vector<std::pair<Entry*, std::uint64_t>> pendingEntries;  // record and the key it had then
};

// -----------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::Current() {
  return Engine::HasCurrent() ? Engine::Current().GetSystem<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::Reset() {
  impl_.reset();
  impl_ = std::make_unique<Impl>();
}

void PhysicsWorld::AddCollider(Collider& c) {
  Impl& w = *impl_;
  Kind kind;
  if (!KindOf(c, kind)) return;
  Entry* e = w.Join(c);
  if (!e) return;
  e->kind = kind;
  e->isTrigger = c.isTrigger;
  w.MeasureKept(*e, c, e->pos, e->rot, e->dims);
  e->pending = true;
  w.pendingEntries.emplace_back(e, e->key);
}

void PhysicsWorld::RemoveCollider(Collider& c) { impl_->Leave(c); }

void PhysicsWorld::AddBody(Rigidbody& rb) {
  Impl& w = *impl_;
  Body* b = w.JoinBody(rb);
  if (!b) return;
  w.SetDynamic(*b, !rb.isKinematic);
  w.AdoptColliders(rb);
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) { impl_->LeaveBody(rb); }

void PhysicsWorld::FixedStep(float dt) {
  Impl& w = *impl_;
  w.StepBodies(dt);
  w.SyncColliders(false);
  bool anyDynamic = std::any_of(w.bodies.begin(), w.bodies.end(), [](auto& b) { return b->body != nullptr; });
  if (anyDynamic) {
    const int resting = w.simBroadphase.Resting();
    w.sim.stepSimulation(dt, 0);
    w.simBroadphase.Settle(resting);
    w.WriteBackBodies();
    w.FollowBodies();
  }
  w.pairs.Step(w.DetectTouches());
}

void PhysicsWorld::SyncTransforms() { impl_->SyncColliders(true); }

std::vector<Collider*> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, int layerMask,
                                                   bool hitTriggers) {
  Impl& w = *impl_;
  if (!(radius >= 0)) return {};
  w.BuildPending(false);
  btSphereShape probe(radius);
  btTransform at = BtFrame(center, glm::quat(1.f, 0.f, 0.f, 0.f));
  struct Collect final : btBroadphaseAabbCallback {
    const Impl* world;
    const btSphereShape* probe;
    const physics_detail::PlacedShape* placedProbe;
    const btTransform* at;
    int mask;
    bool triggers;
    std::vector<const Entry*> hits;
    bool process(const btBroadphaseProxy* proxy) override {
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      const auto* e = static_cast<const Entry*>(o->getUserPointer());
      if (world->Accepts(e, mask, triggers) && Overlap(*placedProbe, *probe, *at, Placed(e->dims, e->pos, e->rot), *o))
        hits.push_back(e);
      return true;
    }
  } collect;
  collect.world = &w;
  collect.probe = &probe;
  ShapeDims probeDims;
  probeDims.kind = Kind::Sphere;
  probeDims.v.x = radius;
  const physics_detail::PlacedShape placedProbe = Placed(probeDims, center, glm::quat(1.f, 0.f, 0.f, 0.f));
  collect.placedProbe = &placedProbe;
  collect.at = &at;
  collect.mask = layerMask;
  collect.triggers = hitTriggers;
  btVector3 lo, hi;
  probe.getAabb(at, lo, hi);
  w.queryBroadphase.aabbTest(lo, hi, collect);

  return Impl::InJoinOrder(collect.hits);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                                int layerMask, bool hitTriggers) {
  Impl& w = *impl_;
  w.BuildPending(false);
  float len = glm::length(direction);
  if (!(len > 0) || !(maxDistance > 0)) return std::nullopt;
  float distance = std::min(maxDistance, 1e6f);
  glm::vec3 dir = direction / len;
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * distance);

  struct Closest final : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    const Impl* world = nullptr;
    int mask = 0;
    bool triggers = true;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
      return world->Accepts(static_cast<const Entry*>(o->getUserPointer()), mask, triggers);
    }
  } closest(from, to);
  closest.world = &w;
  closest.mask = layerMask;
  closest.triggers = hitTriggers;
  w.query.rayTest(from, to, closest);
  if (!closest.hasHit()) return std::nullopt;
  auto* e = static_cast<const Entry*>(closest.m_collisionObject->getUserPointer());
  Collider* c = e ? e->collider.Get() : nullptr;
  if (!c) return std::nullopt;
  RaycastHit hit;
  hit.collider = c;
  hit.point = ToGlm(closest.m_hitPointWorld);
  glm::vec3 normal = ToGlm(closest.m_hitNormalWorld);
  hit.normal = glm::length(normal) > 0 ? glm::normalize(normal) : normal;
  hit.distance = closest.m_closestHitFraction * distance;
  return hit;
}

glm::vec3 PhysicsWorld::gravity() const { return impl_->gravity; }
void PhysicsWorld::SetGravity(const glm::vec3& g) {
  impl_->gravity = g;
  impl_->sim.setGravity(ToBt(g));
}

std::size_t PhysicsWorld::colliderCount() const { return impl_->colliderCount(); }
std::size_t PhysicsWorld::bodyCount() const { return impl_->bodyCount(); }
std::size_t PhysicsWorld::triggerPairCount() const { return impl_->triggerPairCount(); }
bool PhysicsWorld::Touching(const Collider& a, const Collider& b) const { return impl_->Touching(a, b); }
std::size_t PhysicsWorld::overlapTests() const { return static_cast<std::size_t>(impl_->overlapTests); }
std::size_t PhysicsWorld::collidersLookedAt() const { return static_cast<std::size_t>(impl_->lookedAt); }
std::size_t PhysicsWorld::registrations() const { return static_cast<std::size_t>(impl_->queryBroadphase.m_gid); }

}  // namespace campus
