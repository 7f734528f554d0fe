#pragma once
// The collider and body bookkeeping shared by the 3D and 2D physics worlds: one record per
// collider in the world and one per body, found by component id; each collider's record names
// the body it belongs to (the nearest body component up its hierarchy) and each body its
// colliders; keys given in the order colliders join, which name the trigger pairs; and the
// records of colliders and bodies that leave kept for the next ones, so a scene whose pooled
// objects come and go every frame allocates nothing once it is steady.
//
// A world derives from ColliderRegistry (naming itself as World) and supplies what only it knows:
//   void Attach(Entry&, Body*)   move the collider's engine objects to another body (or to
//                                none), calling SetBody for the membership;
//   void Release(Entry&)         take the collider's engine objects out of the world;
//   void BodyLeaving(Body&)      a body is leaving: before its colliders go to another body;
//   void BodyLeft(Body&)         after they have gone.
// A collider's record is found through an index by collider id, unless the world names its
// records another way by declaring its own RecordOf / Index / Unindex (see below).
// The world's records derive from ColliderRecord and BodyRecord and are default-constructible and
// move-assignable: a record is reset by assigning a fresh one.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/node.h"
#include "platform/engine/scratch.h"
#include "platform/physics/trigger_pairs.h"

namespace campus::physics_detail {

/// What the registry keeps of a collider; a world's record of it derives from this.
template <class ColliderT, class Body>
struct ColliderRecord {
  std::uint64_t key = 0;  // the order it joined in; names its trigger pairs
  Ref<ColliderT> collider;
  Body* body = nullptr;        // the body it belongs to, if any
  std::uint64_t parentId = 0;  // its node's parent when `body` was found
  std::size_t index = 0;       // its place in the registry's list
  bool noted = false;          // to be looked at again (cleared by whoever looks at it)
};

/// What the registry keeps of a body; a world's record of it derives from this.
template <class BodyT, class Entry>
struct BodyRecord {
  std::uint64_t id = 0;
  Ref<BodyT> rb;
  std::vector<Entry*> members;  // every collider belonging to it
};

template <class World, class ColliderT, class BodyT, class Entry, class Body>
class ColliderRegistry {
 public:
  using Pairs = TriggerPairs<ColliderT>;

  ColliderRegistry(typename Pairs::Dispatch dispatch, bool deliverStays) : pairs(std::move(dispatch), deliverStays) {}

  // --- finding records

  Entry* Lookup(const ColliderT& c) const { return self().RecordOf(c); }

  // The index by collider id: the record of a collider in the world, or nullptr; a joining
  // collider's record; a leaving record (its collider may be gone).
  Entry* RecordOf(const ColliderT& c) const {
    auto it = entryIndex.find(c.Id());
    return it == entryIndex.end() ? nullptr : it->second;
  }
  void Index(ColliderT& c, Entry& e) { Put(entryIndex, spareEntryNodes, c.Id(), &e); }
  void Unindex(Entry& e) {
    auto it = entryIndex.find(e.collider.RawId());
    if (it != entryIndex.end()) spareEntryNodes.push_back(entryIndex.extract(it));
  }

  /// The record of the nearest body component at or above the collider's node.
  Body* FindBody(const ColliderT& c) const {
    for (const SceneNode* n = c.node(); n; n = n->parent())
      for (auto& comp : n->components())
        if (campus::detail::ComponentAs<BodyT>(comp.get())) {
          auto it = bodyIndex.find(comp->Id());
          if (it != bodyIndex.end()) return bodies[it->second].get();
        }
    return nullptr;
  }

  std::size_t colliderCount() const { return entries.size(); }
  std::size_t bodyCount() const { return bodies.size(); }
  std::size_t triggerPairCount() const { return pairs.size(); }
  bool Touching(const ColliderT& a, const ColliderT& b) const {
    const Entry* ea = Lookup(a);
    const Entry* eb = Lookup(b);
    return ea && eb && pairs.Touching(ea->key, eb->key);
  }

  /// The colliders of `hits`, in the order they joined the world (the order queries report in).
  static std::vector<ColliderT*> InJoinOrder(std::vector<const Entry*>& hits) {
    std::sort(hits.begin(), hits.end(), [](const Entry* x, const Entry* y) { return x->key < y->key; });
    std::vector<ColliderT*> out;
    out.reserve(hits.size());
    for (const Entry* e : hits)
      if (ColliderT* c = e->collider.Get()) out.push_back(c);
    return out;
  }

  // --- membership

  /// A record for a collider joining the world, with the next key and the body it belongs to
  /// (already a member of it); nullptr when the collider has no node or is in the world already.
  /// The world then builds its engine objects.
  Entry* Join(ColliderT& c) {
    if (!c.node() || Lookup(c)) return nullptr;
    std::unique_ptr<Entry> e = Reuse(spareEntries);
    e->key = nextKey++;
    e->collider = Ref<ColliderT>(&c);
    e->parentId = ParentId(c);
    e->index = entries.size();
    Entry& ref = *e;
    entries.push_back(std::move(e));
    self().Index(c, ref);
    SetBody(ref, FindBody(c));
    return &ref;
  }

  /// Takes a collider out of the world; its pairs get their exits (last: they run game code,
  /// which may change the world again). A collider still enabled on an active node is being
  /// destroyed.
  void Leave(ColliderT& c) {
    if (Entry* e = Lookup(c)) DropAt(e->index, c.enabled() && c.node() && c.node()->activeInHierarchy());
  }

  /// A record for a body joining the world; nullptr when it has no node or is in already. The
  /// world builds its engine body, then calls AdoptColliders.
  Body* JoinBody(BodyT& rb) {
    if (!rb.node() || bodyIndex.count(rb.Id())) return nullptr;
    std::unique_ptr<Body> b = Reuse(spareBodies);
    b->id = rb.Id();
    b->rb = Ref<BodyT>(&rb);
    Body& ref = *b;
    Put(bodyIndex, spareBodyNodes, rb.Id(), bodies.size());
    bodies.push_back(std::move(b));
    return &ref;
  }

  /// Gives the colliders in the world below a new body's node to the body they now belong to.
  void AdoptColliders(const BodyT& rb) {
    typename ScratchVectors<ColliderT*>::Lease colliders(colliderScratch);
    CollectColliders(*rb.node(), *colliders);
    for (ColliderT* c : *colliders)
      if (Entry* e = Lookup(*c)) self().Attach(*e, FindBody(*c));
  }

  void LeaveBody(BodyT& rb) {
    auto it = bodyIndex.find(rb.Id());
    if (it != bodyIndex.end()) DropBodyAt(it->second);
  }

  /// Makes `body` the one the collider belongs to, in both records.
  void SetBody(Entry& e, Body* body) {
    if (e.body) {
      auto& m = e.body->members;
      m.erase(std::remove(m.begin(), m.end(), &e), m.end());
    }
    e.body = body;
    if (body) body->members.push_back(&e);
  }

  // --- the step

  /// Visits every live body in order as step(body, component); a body whose component is gone
  /// without passing through Disabled leaves first.
  template <class F>
  void ForEachLiveBody(F&& step) {
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      Body& b = *bodies[i];
      BodyT* rb = b.rb.Get();
      if (!rb || !rb->node()) {
        DropBodyAt(i--);
        continue;
      }
      step(b, *rb);
    }
  }

  /// Visits every collider in the world in order as visit(entry, collider). A collider gone
  /// without passing through Disabled leaves (nothing can be told about it any more); one whose
  /// node has another parent goes to the body it now belongs to first.
  template <class F>
  void ForEachLiveCollider(F&& visit) {
    for (std::size_t i = 0; i < entries.size();) {
      Entry& e = *entries[i];
      ColliderT* c = LiveOrLeaving(e);
      if (!c) continue;  // its place holds the next one now
      FollowParent(e, *c);
      visit(e, *c);
      ++i;
    }
  }

  /// Notes a collider whose node or fields may have changed since it was last visited, for the
  /// next ForEachNotedCollider (once however often it is noted).
  void Note(Entry& e) {
    if (e.noted) return;
    e.noted = true;
    noted.push_back({e.key, &e});
  }

  /// Visits the noted colliders as ForEachLiveCollider visits every collider, in the same order,
  /// each of them once; the colliders nobody noted are taken to be settled. A collider noted
  /// again during the visit (by a visit, or by game code an exit runs) waits for the next one.
  template <class F, class S>
  void ForEachNotedCollider(F&& visit, S&& settled) {
    if (noted.empty()) return;
    typename ScratchVectors<Noted>::Lease work(notedScratch);
    work->swap(noted);
    // Records that left since they were noted (and may serve another collider by now) go, and
    // those the world has looked at since (a joining collider measured as it went in).
    std::erase_if(*work, [](const Noted& n) { return n.entry->key != n.key || !n.entry->noted; });
    for (Noted& n : *work) n.index = n.entry->index;
    std::sort(work->begin(), work->end(), [](const Noted& x, const Noted& y) { return x.index < y.index; });
    for (const Noted& n : *work) {
      Entry& e = *n.entry;
      if (e.key != n.key || !e.noted) continue;  // left, or looked at, during this visit
      e.noted = false;
      ColliderT* c = LiveOrLeaving(e);
      if (!c || settled(e, *c)) continue;
      FollowParent(e, *c);
      visit(e, *c);
    }
  }

  std::vector<std::unique_ptr<Entry>> entries;
  std::vector<std::unique_ptr<Body>> bodies;
  Pairs pairs;

 private:
  World& self() { return static_cast<World&>(*this); }
  const World& self() const { return static_cast<const World&>(*this); }

  // The record's collider; nullptr when it is gone, and then the record leaves.
  ColliderT* LiveOrLeaving(Entry& e) {
    ColliderT* c = e.collider.Get();
    if (c && c->node()) return c;
    DropAt(e.index, false);
    return nullptr;
  }

  // A collider whose node has another parent goes to the body it now belongs to.
  void FollowParent(Entry& e, const ColliderT& c) {
    const std::uint64_t parentId = ParentId(c);
    if (parentId == e.parentId) return;
    e.parentId = parentId;
    self().Attach(e, FindBody(c));
  }

  static std::uint64_t ParentId(const ColliderT& c) {
    const SceneNode* parent = c.node()->parent();
    return parent ? parent->Id() : 0;
  }

  /// The active colliders of a subtree, depth first (as GetComponentsInChildren lists them).
  static void CollectColliders(const SceneNode& n, std::vector<ColliderT*>& out) {
    if (!n.activeInHierarchy()) return;
    for (auto& c : n.components())
      if (auto* collider = campus::detail::ComponentAs<ColliderT>(c.get())) out.push_back(collider);
    for (auto& ch : n.children()) CollectColliders(*ch, out);
  }

  void DropAt(std::size_t index, bool vanishing) {
    Entry& e = *entries[index];
    const std::uint64_t key = e.key;
    self().Release(e);
    SetBody(e, nullptr);
    self().Unindex(e);
    if (index + 1 != entries.size()) {
      std::swap(entries[index], entries.back());
      entries[index]->index = index;
    }
    std::unique_ptr<Entry> gone = std::move(entries.back());
    entries.pop_back();
    *gone = Entry();
    spareEntries.push_back(std::move(gone));
    pairs.Leave(key, vanishing);
  }

  // Takes a body out of the world; its colliders belong to the next body up, or to none.
  void DropBodyAt(std::size_t index) {
    std::unique_ptr<Body> b = std::move(bodies[index]);
    if (auto it = bodyIndex.find(b->id); it != bodyIndex.end()) spareBodyNodes.push_back(bodyIndex.extract(it));
    if (index + 1 != bodies.size()) {
      bodies[index] = std::move(bodies.back());
      bodyIndex[bodies[index]->id] = index;
    }
    bodies.pop_back();
    self().BodyLeaving(*b);
    typename ScratchVectors<Entry*>::Lease members(memberScratch);
    members->assign(b->members.begin(), b->members.end());
    for (Entry* m : *members) {
      ColliderT* c = m->collider.Get();
      self().Attach(*m, c ? FindBody(*c) : nullptr);
    }
    self().BodyLeft(*b);
    // The record is reset for the next body; its member list keeps its capacity.
    std::vector<Entry*> kept = std::move(b->members);
    kept.clear();
    *b = Body();
    b->members = std::move(kept);
    spareBodies.push_back(std::move(b));
  }

  using IndexMap = std::unordered_map<std::uint64_t, std::size_t>;
  using EntryMap = std::unordered_map<std::uint64_t, Entry*>;
  template <class Map>
  static void Put(Map& map, std::vector<typename Map::node_type>& spare, std::uint64_t key,
                  typename Map::mapped_type value) {
    if (spare.empty()) {
      map[key] = value;
      return;
    }
    typename Map::node_type node = std::move(spare.back());
    spare.pop_back();
    node.key() = key;
    node.mapped() = value;
    map.insert(std::move(node));
  }
  template <class R>
  static std::unique_ptr<R> Reuse(std::vector<std::unique_ptr<R>>& spare) {
    if (spare.empty()) return std::make_unique<R>();
    std::unique_ptr<R> r = std::move(spare.back());
    spare.pop_back();
    return r;
  }

  // A noted collider's record, the key it had then, and (while a visit sorts them) its place.
  struct Noted {
    std::uint64_t key;
    Entry* entry;
    std::size_t index = 0;
  };
  std::vector<Noted> noted;
  ScratchVectors<Noted> notedScratch;
  EntryMap entryIndex;  // collider id -> record, unless the world finds its records otherwise
  IndexMap bodyIndex;   // body component id -> bodies index
  std::uint64_t nextKey = 1;
  std::vector<std::unique_ptr<Entry>> spareEntries;
  std::vector<std::unique_ptr<Body>> spareBodies;
  std::vector<typename EntryMap::node_type> spareEntryNodes;
  std::vector<typename IndexMap::node_type> spareBodyNodes;
  ScratchVectors<Entry*> memberScratch;
  ScratchVectors<ColliderT*> colliderScratch;
};

}  // namespace campus::physics_detail
