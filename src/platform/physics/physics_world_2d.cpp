#include "platform/physics/physics_world_2d.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/common.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/engine.h"
#include "platform/physics/collider_registry.h"

namespace campus {

namespace {

b2Vec2 ToB2(const glm::vec2& v) { return {v.x, v.y}; }
glm::vec2 ToGlm(const b2Vec2& v) { return {v.x, v.y}; }

glm::vec2 Rotate(const glm::vec2& v, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  return {c * v.x - s * v.y, s * v.x + c * v.y};
}

// A node's placement in the XY plane: position and the turn of its X axis about Z.
struct Frame2D {
  glm::vec2 p{0.f};
  float angle = 0.f;
  bool operator==(const Frame2D&) const = default;
};

Frame2D FrameOf(const SceneNode& n) {
  glm::vec3 x = n.rotation() * glm::vec3(1.f, 0.f, 0.f);
  glm::vec3 p = n.position();
  return {{p.x, p.y}, std::atan2(x.y, x.x)};
}

enum class Kind { Circle, Box };

// What a fixture is built from, in the frame of the Box2D body that carries it.
struct FixtureShape {
  Kind kind = Kind::Circle;
  glm::vec2 center{0.f};
  float angle = 0.f;
  glm::vec2 dims{0.f};  // circle: radius in x; box: half extents
  bool trigger = false;
};

// Shapes measured again after their body moved differ from the built ones by rounding only; a
// fixture is rebuilt (which drops its contacts) only for a real change.
bool SameShape(const FixtureShape& a, const FixtureShape& b) {
  return a.kind == b.kind && a.trigger == b.trigger && a.dims == b.dims && glm::length(a.center - b.center) < 1e-4f &&
         std::abs(a.angle - b.angle) < 1e-5f;
}

bool InMask(int layer, int mask) { return layer >= 0 && layer < 32 && ((static_cast<unsigned>(mask) >> layer) & 1u); }

b2BodyType ToB2(RigidbodyType2D t) {
  switch (t) {
    case RigidbodyType2D::Dynamic: return b2_dynamicBody;
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
  }
  return b2_dynamicBody;
}

// Box2D keeps a contact for every pair of fixtures near each other that involves a dynamic body
// (trigger fixtures are sensors: their contacts never push anything). The trigger pairs are read
// from those contacts after the step; pairs Box2D has no contact for (a kinematic body with a
// static or kinematic partner) are found by queries. Layers the matrix keeps apart get none.
struct LayerContactFilter final : b2ContactFilter {
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    return b2ContactFilter::ShouldCollide(a, b) && (!layersMeet || layersMeet(world, a, b));
  }
  bool (*layersMeet)(const void* world, b2Fixture* a, b2Fixture* b) = nullptr;
  const void* world = nullptr;
};

// The registry's records of a collider and a body.
struct Body;

struct Entry : physics_detail::ColliderRecord<Collider2D, Body> {
  Kind kind = Kind::Circle;
  b2Body* own = nullptr;       // its own static Box2D body while it has no Rigidbody2D
  Frame2D ownFrame;
  b2Fixture* fixture = nullptr;
  FixtureShape shape;
  int layer = 0;  // its node's layer when last filtered
};

struct Body : physics_detail::BodyRecord<Rigidbody2D, Entry> {
  b2Body* body = nullptr;
  Frame2D written;
  glm::vec2 writtenVel{0.f};
  float writtenAngVel = 0.f;
  float mass = -1;
  bool massDirty = true;
};

}  // namespace

struct PhysicsWorld2D::Impl final
    : physics_detail::ColliderRegistry<PhysicsWorld2D::Impl, Collider2D, Rigidbody2D, Entry, Body> {
  Impl()
      : ColliderRegistry(
            [](TriggerPhase phase, Collider2D& a, Collider2D& b) { Engine::Current().DispatchTrigger2D(phase, a, b); },
            false) {
    filter.world = this;
    filter.layersMeet = [](const void* self, b2Fixture* a, b2Fixture* b) {
      auto* ea = reinterpret_cast<const Entry*>(a->GetUserData().pointer);
      auto* eb = reinterpret_cast<const Entry*>(b->GetUserData().pointer);
      return !ea || !eb || static_cast<const Impl*>(self)->LayersMeet(*ea, *eb);
    };
    world.SetContactFilter(&filter);
    world.SetAllowSleeping(false);
  }

  static int LayerOf(const Entry& e) {
    const Collider2D* c = e.collider.Get();
    return c && c->node() ? c->node()->layer : 0;
  }
  /// Whether colliders on these two entries' layers interact (the layer collision matrix).
  bool LayersMeet(const Entry& a, const Entry& b) const {
    const int la = LayerOf(a), lb = LayerOf(b);
    if (la < 0 || la >= 32 || lb < 0 || lb >= 32) return true;
    return !((ignoredLayers[static_cast<std::size_t>(la)] >> lb) & 1u);
  }

  b2Body* HostOf(const Entry& e) const { return e.body ? e.body->body : e.own; }

  bool Moving(const Entry& e) const { return e.body && e.body->body->GetType() != b2_staticBody; }

  // The collider's shape in the frame of the Box2D body carrying it.
  FixtureShape Measure(const Entry& e, const Collider2D& c, const Frame2D& host) const {
    const SceneNode& n = *c.node();
    glm::vec3 s = glm::abs(n.lossyScale());
    glm::vec2 offset = c.offset * glm::vec2(s.x, s.y);
    FixtureShape f;
    f.kind = e.kind;
    if (!e.body || e.body->rb.Get()->node() == &n) {
      // On the node of the Box2D body that carries it: no placement to work out.
      f.center = offset;
      f.angle = 0.f;
    } else {
      glm::vec3 worldCenter = n.position() + n.rotation() * glm::vec3(offset, 0.f);
      f.center = Rotate(glm::vec2(worldCenter.x, worldCenter.y) - host.p, -host.angle);
      f.angle = FrameOf(n).angle - host.angle;
    }
    f.trigger = c.isTrigger;
    if (e.kind == Kind::Circle)
      f.dims = {std::abs(static_cast<const CircleCollider2D&>(c).radius) * std::max(s.x, s.y), 0.f};
    else
      f.dims = glm::abs(static_cast<const BoxCollider2D&>(c).size) * glm::vec2(s.x, s.y) * 0.5f;
    return f;
  }

  Frame2D HostFrame(const Entry& e, const Collider2D& c) const {
    if (e.body) return FrameOf(*e.body->rb.Get()->node());
    return FrameOf(*c.node());
  }

  void BuildFixture(Entry& e) {
    b2Body* host = HostOf(e);
    b2FixtureDef def;
    b2CircleShape circle;
    b2PolygonShape box;
    if (e.shape.kind == Kind::Circle) {
      circle.m_p = ToB2(e.shape.center);
      circle.m_radius = e.shape.dims.x;
      def.shape = &circle;
    } else {
      // Box2D needs a polygon with area; a flat box keeps a sliver of thickness.
      glm::vec2 h = glm::max(e.shape.dims, glm::vec2(1e-3f));
      box.SetAsBox(h.x, h.y, ToB2(e.shape.center), e.shape.angle);
      def.shape = &box;
    }
    def.density = 1.f;
    def.isSensor = e.shape.trigger;
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(&e);
    e.fixture = host->CreateFixture(&def);
    if (e.body) e.body->massDirty = true;
  }

  void DropFixture(Entry& e) {
    if (e.fixture) {
      HostOf(e)->DestroyFixture(e.fixture);
      e.fixture = nullptr;
      if (e.body) e.body->massDirty = true;
    }
    if (e.own) {
      world.DestroyBody(e.own);
      e.own = nullptr;
    }
  }

  // Creates the collider's fixture on the body it belongs to (or on a static body of its own).
  void Host(Entry& e, const Collider2D& c) {
    if (!e.body) {
      e.ownFrame = FrameOf(*c.node());
      b2BodyDef def;
      def.type = b2_staticBody;
      def.position = ToB2(e.ownFrame.p);
      def.angle = e.ownFrame.angle;
      e.own = world.CreateBody(&def);
    }
    e.shape = Measure(e, c, HostFrame(e, c));
    BuildFixture(e);
  }

  // The registry's hooks: a collider moving to another body, or leaving the world; a body leaving.
  void Attach(Entry& e, Body* body) {
    if (body == e.body) return;
    Collider2D* c = e.collider.Get();
    DropFixture(e);
    SetBody(e, body);
    if (c && c->node()) Host(e, *c);
  }

  void Release(Entry& e) { DropFixture(e); }

  void BodyLeaving(Body&) {}

  void BodyLeft(Body& b) { world.DestroyBody(b.body); }

  void Refresh(Entry& e, const Collider2D& c) {
    if (c.node()->layer != e.layer) {
      // A node moved to another layer: Box2D asks the filter again about its pairs.
      e.layer = c.node()->layer;
      if (e.fixture) e.fixture->Refilter();
    }
    if (e.own) {
      Frame2D f = FrameOf(*c.node());
      if (!(f == e.ownFrame)) {
        e.ownFrame = f;
        e.own->SetTransform(ToB2(f.p), f.angle);
      }
    }
    FixtureShape s = Measure(e, c, HostFrame(e, c));
    if (!SameShape(s, e.shape)) {
      HostOf(e)->DestroyFixture(e.fixture);
      e.fixture = nullptr;
      e.shape = s;
      BuildFixture(e);
    }
  }

  void UpdateMass(Body& b) {
    Rigidbody2D* rb = b.rb.Get();
    b.massDirty = false;
    b.mass = rb->mass;
    if (b.body->GetType() != b2_dynamicBody) return;
    b.body->ResetMassData();
    b2MassData md;
    b.body->GetMassData(&md);
    float mass = std::max(rb->mass, 1e-4f);
    if (md.mass > 0) {
      md.I *= mass / md.mass;
    } else {
      md.center = b2Vec2(0, 0);
      md.I = 0;
    }
    md.mass = mass;
    b.body->SetMassData(&md);
  }

  void ApplySettings(Body& b, const Rigidbody2D& rb) {
    b2Body& body = *b.body;
    if (body.GetType() != ToB2(rb.bodyType)) {
      body.SetType(ToB2(rb.bodyType));
      b.massDirty = true;
    }
    body.SetGravityScale(rb.gravityScale);
    body.SetLinearDamping(std::max(0.f, rb.drag));
    body.SetAngularDamping(std::max(0.f, rb.angularDrag));
    if (body.IsFixedRotation() != rb.freezeRotation) {
      body.SetFixedRotation(rb.freezeRotation);
      b.massDirty = true;
    }
    if (rb.mass != b.mass) b.massDirty = true;
  }

  const Entry* Accept(b2Fixture* f, int layerMask) const {
    auto* e = reinterpret_cast<const Entry*>(f->GetUserData().pointer);
    if (!e) return nullptr;
    const Collider2D* c = e->collider.Get();
    if (!c || !c->node() || !InMask(c->node()->layer, layerMask)) return nullptr;
    return e;
  }

  // --- the step

  void StepBodies() {
    ForEachLiveBody([&](Body& b, Rigidbody2D& body) {
      Rigidbody2D* rb = &body;
      ApplySettings(b, *rb);
      Frame2D f = FrameOf(*rb->node());
      if (!(f == b.written)) {
        // Moved by code since the last step: the body jumps there.
        b.body->SetTransform(ToB2(f.p), f.angle);
        b.written = f;
      }
      if (rb->velocity != b.writtenVel) b.body->SetLinearVelocity(ToB2(rb->velocity));
      if (rb->angularVelocity != b.writtenAngVel) b.body->SetAngularVelocity(glm::radians(rb->angularVelocity));
      if (rb->pendingForce_ != glm::vec2(0.f)) b.body->ApplyForceToCenter(ToB2(rb->pendingForce_), true);
      if (rb->pendingImpulse_ != glm::vec2(0.f)) b.body->ApplyLinearImpulseToCenter(ToB2(rb->pendingImpulse_), true);
      rb->pendingForce_ = rb->pendingImpulse_ = glm::vec2(0.f);
    });
  }

  void SyncColliders() {
    ForEachLiveCollider([&](Entry& e, Collider2D& c) { Refresh(e, c); });
    for (auto& b : bodies)
      if (b->massDirty && b->rb) UpdateMass(*b);
  }

  void WriteBackBodies() {
    for (auto& bp : bodies) {
      Body& b = *bp;
      Rigidbody2D* rb = b.rb.Get();
      if (!rb || !rb->node() || b.body->GetType() == b2_staticBody) continue;
      SceneNode* n = rb->node();
      Frame2D now{ToGlm(b.body->GetPosition()), b.body->GetAngle()};
      if (now.p != b.written.p) n->SetPosition(glm::vec3(now.p, n->position().z));
      if (now.angle != b.written.angle) n->SetRotation(glm::angleAxis(now.angle, glm::vec3(0.f, 0.f, 1.f)));
      b.written = FrameOf(*n);
      rb->velocity = ToGlm(b.body->GetLinearVelocity());
      rb->angularVelocity = glm::degrees(b.body->GetAngularVelocity());
      b.writtenVel = rb->velocity;
      b.writtenAngVel = rb->angularVelocity;
    }
  }

  struct Candidates final : b2QueryCallback {
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* f) override {
      found.push_back(f);
      return true;
    }
  };

  bool Dynamic(const Entry& e) const { return e.body && e.body->body->GetType() == b2_dynamicBody; }

  std::vector<physics_detail::TriggerPairs<Collider2D>::Touch>& DetectTouches() {
    std::vector<physics_detail::TriggerPairs<Collider2D>::Touch>& touches = touchBuffer;
    touches.clear();
    auto consider = [&](const Entry& e, b2Fixture* fe, const Entry& o, b2Fixture* fo) {
      if (&o == &e || (o.body && o.body == e.body)) return;
      if (!e.shape.trigger && !o.shape.trigger) return;
      if (!LayersMeet(e, o)) return;
      if (!b2TestOverlap(fe->GetShape(), 0, fo->GetShape(), 0, HostOf(e)->GetTransform(), HostOf(o)->GetTransform()))
        return;
      touches.push_back({e.key, o.key, e.collider, o.collider});
    };
    // Pairs with a dynamic body: Box2D's contacts, tested where the step left the bodies.
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
      b2Fixture* fa = c->GetFixtureA();
      b2Fixture* fb = c->GetFixtureB();
      auto* ea = reinterpret_cast<const Entry*>(fa->GetUserData().pointer);
      auto* eb = reinterpret_cast<const Entry*>(fb->GetUserData().pointer);
      if (ea && eb && ea->fixture == fa && eb->fixture == fb) consider(*ea, fa, *eb, fb);
    }
    // Pairs of a kinematic body with a static or kinematic partner: queries.
    Candidates& candidates = candidateBuffer;
    for (auto& ep : entries) {
      Entry& e = *ep;
      if (!e.fixture || !Moving(e) || Dynamic(e)) continue;
      b2AABB box;
      e.fixture->GetShape()->ComputeAABB(&box, HostOf(e)->GetTransform(), 0);
      candidates.found.clear();
      world.QueryAABB(&candidates, box);
      for (b2Fixture* f : candidates.found) {
        auto* o = reinterpret_cast<Entry*>(f->GetUserData().pointer);
        if (!o || Dynamic(*o)) continue;                  // a contact has it
        if (Moving(*o) && o->key < e.key) continue;      // found from its side too
        consider(e, e.fixture, *o, f);
      }
    }
    return touches;
  }

  b2World world{b2Vec2(0.f, -9.81f)};
  LayerContactFilter filter;
  Candidates candidateBuffer;
  std::vector<physics_detail::TriggerPairs<Collider2D>::Touch> touchBuffer;
  /// Per layer, the layers it ignores (bit n: layer n).
  std::array<std::uint32_t, 32> ignoredLayers{};
};

// -----------------------------------------------------------------------------------------------

PhysicsWorld2D::PhysicsWorld2D() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld2D::~PhysicsWorld2D() = default;

PhysicsWorld2D* PhysicsWorld2D::Current() {
  return Engine::HasCurrent() ? Engine::Current().GetSystem<PhysicsWorld2D>() : nullptr;
}

void PhysicsWorld2D::Reset() {
  impl_.reset();
  impl_ = std::make_unique<Impl>();
}

void PhysicsWorld2D::AddCollider(Collider2D& c) {
  Impl& w = *impl_;
  Kind kind;
  if (dynamic_cast<CircleCollider2D*>(&c)) kind = Kind::Circle;
  else if (dynamic_cast<BoxCollider2D*>(&c)) kind = Kind::Box;
  else return;
  Entry* e = w.Join(c);
  if (!e) return;
  e->kind = kind;
  e->layer = c.node()->layer;
  w.Host(*e, c);
  if (e->body && e->body->rb) w.UpdateMass(*e->body);
}

void PhysicsWorld2D::RemoveCollider(Collider2D& c) { impl_->Leave(c); }

void PhysicsWorld2D::AddBody(Rigidbody2D& rb) {
  Impl& w = *impl_;
  Body* b = w.JoinBody(rb);
  if (!b) return;
  Frame2D f = FrameOf(*rb.node());
  b2BodyDef def;
  def.type = ToB2(rb.bodyType);
  def.position = ToB2(f.p);
  def.angle = f.angle;
  def.linearVelocity = ToB2(rb.velocity);
  def.angularVelocity = glm::radians(rb.angularVelocity);
  def.fixedRotation = rb.freezeRotation;
  def.gravityScale = rb.gravityScale;
  def.linearDamping = std::max(0.f, rb.drag);
  def.angularDamping = std::max(0.f, rb.angularDrag);
  b->body = w.world.CreateBody(&def);
  b->written = f;
  b->writtenVel = rb.velocity;
  b->writtenAngVel = rb.angularVelocity;
  w.AdoptColliders(rb);
  w.UpdateMass(*b);
}

void PhysicsWorld2D::RemoveBody(Rigidbody2D& rb) { impl_->LeaveBody(rb); }

void PhysicsWorld2D::FixedStep(float dt) {
  Impl& w = *impl_;
  w.StepBodies();
  w.SyncColliders();
  if (!w.bodies.empty()) {
    w.world.Step(dt, 8, 3);
    w.WriteBackBodies();
  }
  w.pairs.Step(w.DetectTouches());
}

std::optional<RaycastHit2D> PhysicsWorld2D::Raycast(const glm::vec2& origin, const glm::vec2& direction, float distance,
                                                    int layerMask) {
  Impl& w = *impl_;
  float len = glm::length(direction);
  if (!(len > 0) || !(distance > 0)) return std::nullopt;
  float length = std::min(distance, 1e5f);
  glm::vec2 dir = direction / len;

  struct Closest final : b2RayCastCallback {
    const Impl* world = nullptr;
    int mask = 0;
    const Entry* hit = nullptr;
    b2Vec2 point, normal;
    float fraction = 1;
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float frac) override {
      const Entry* e = world->Accept(f, mask);
      if (!e) return -1;  // not this one: go on as if it were not there
      // Equal fractions: the collider that joined first wins, whatever order Box2D reports in.
      if (hit && frac == fraction && hit->key < e->key) return frac;
      hit = e;
      point = p;
      normal = n;
      fraction = frac;
      return frac;
    }
  } closest;
  closest.world = &w;
  closest.mask = layerMask;
  w.world.RayCast(&closest, ToB2(origin), ToB2(origin + dir * length));
  if (!closest.hit) return std::nullopt;
  Collider2D* c = closest.hit->collider.Get();
  if (!c) return std::nullopt;
  RaycastHit2D hit;
  hit.collider = c;
  hit.point = ToGlm(closest.point);
  hit.normal = ToGlm(closest.normal);
  hit.fraction = closest.fraction * length / distance;
  hit.distance = closest.fraction * length;
  return hit;
}

std::vector<Collider2D*> PhysicsWorld2D::OverlapCircle(const glm::vec2& point, float radius, int layerMask) {
  Impl& w = *impl_;
  if (!(radius >= 0)) return {};
  b2CircleShape probe;
  probe.m_radius = radius;
  b2Transform at(ToB2(point), b2Rot(0.f));
  struct Collect final : b2QueryCallback {
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* f) override {
      found.push_back(f);
      return true;
    }
  } collect;
  b2AABB box;
  probe.ComputeAABB(&box, at, 0);
  w.world.QueryAABB(&collect, box);
  std::vector<const Entry*> hits;
  for (b2Fixture* f : collect.found) {
    const Entry* e = w.Accept(f, layerMask);
    if (e && b2TestOverlap(&probe, 0, f->GetShape(), 0, at, f->GetBody()->GetTransform())) hits.push_back(e);
  }
  return Impl::InJoinOrder(hits);
}

void PhysicsWorld2D::SyncTransforms() { impl_->SyncColliders(); }

void PhysicsWorld2D::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
  auto& m = impl_->ignoredLayers;
  const std::uint32_t before = m[static_cast<std::size_t>(a)];
  for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
    if (ignore) m[static_cast<std::size_t>(x)] |= 1u << y;
    else m[static_cast<std::size_t>(x)] &= ~(1u << y);
  }
  // Box2D asks the filter again about pairs that already overlap.
  if (m[static_cast<std::size_t>(a)] != before)
    for (auto& e : impl_->entries)
      if (e->fixture) e->fixture->Refilter();
}

bool PhysicsWorld2D::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
  return (impl_->ignoredLayers[static_cast<std::size_t>(a)] >> b) & 1u;
}

glm::vec2 PhysicsWorld2D::gravity() const { return ToGlm(impl_->world.GetGravity()); }
void PhysicsWorld2D::SetGravity(const glm::vec2& g) { impl_->world.SetGravity(ToB2(g)); }

std::size_t PhysicsWorld2D::colliderCount() const { return impl_->colliderCount(); }
std::size_t PhysicsWorld2D::bodyCount() const { return impl_->bodyCount(); }
std::size_t PhysicsWorld2D::triggerPairCount() const { return impl_->triggerPairCount(); }
bool PhysicsWorld2D::Touching(const Collider2D& a, const Collider2D& b) const { return impl_->Touching(a, b); }

}  // namespace campus
