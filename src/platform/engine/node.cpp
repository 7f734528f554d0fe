/*
 * Keeps the scene tree: which node owns which, what is active, which components sit where and how
 * each node is placed. A change of activeness or parent first settles the flags of the whole
 * subtree, then hands the engine the components to enable or disable, if the node is in, entering
 * or leaving the live scene. Placement is lazy: setters store local values and mark the subtree,
 * and the next world read rebuilds from the parents down. World setters convert through the
 * parent, so the local values remain the single source.
 */
#include "platform/engine/node.h"

#include "platform/engine/scratch.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"

namespace campus {

CAMPUS_DEFINE_TYPE(SceneNode) {
  t.Op<&SceneNode::SetActive>("SetActive");
  t.Op<&SceneNode::SetPosition>("SetPosition");
  t.Op<&SceneNode::SetLocalPosition>("SetLocalPosition");
  t.Op<&SceneNode::SetRotation>("SetRotation");
  t.Op<&SceneNode::SetLocalRotation>("SetLocalRotation");
  t.Op<&SceneNode::SetEulerAngles>("SetEulerAngles");
  t.Op<&SceneNode::SetLocalEulerAngles>("SetLocalEulerAngles");
  t.Op<&SceneNode::SetLocalScale>("SetLocalScale");
}

SceneNode::SceneNode(std::string n) : name(std::move(n)) {}

SceneNode::~SceneNode() {
  // Children and components go first; their Refs read empty from here on.
  children_.clear();
  // The counts drop while the components still exist, since each one is asked for its type.
  for (const auto& c : components_) CountOnNodes(*c, -1);
  components_.clear();
}

// A change of -1 becomes the largest size_t, and adding that wraps round to subtract one: 3
// becomes 2.
void SceneNode::CountOnNodes(const Component& c, int change) {
  for (const TypeInfo* t = &c.GetType(); t; t = t->base) t->onNodes += static_cast<std::size_t>(change);
}

// Under an inactive parent only the own flag changes and both lists stay empty. The engine is told
// after the whole subtree has its new flags, so no handler sees it half switched.
void SceneNode::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
  static ScratchVectors<Component*> scratch;
  ScratchVectors<Component*>::Lease toEnable(scratch), toDisable(scratch);
  RecomputeActive(parentActive, *toEnable, *toDisable);
  if (inScene_ && Engine::HasCurrent()) Engine::Current().OnActivationChanged(*toEnable, *toDisable);
}

// Lists parents before children and compares effective states, not own flags. When a parent wakes,
// a child with activeSelf_ false stays inactive (false against true && false), so its subtree is
// skipped.
void SceneNode::RecomputeActive(bool parentActive, std::vector<Component*>& toEnable,
                                std::vector<Component*>& toDisable) {
  bool now = parentActive && activeSelf_;
  if (now != activeInHierarchy_) {
    activeInHierarchy_ = now;
    for (auto& c : components_) (now ? toEnable : toDisable).push_back(c.get());
  }
  // A child whose own activeness does not change leaves its whole subtree unchanged.
  for (auto& ch : children_)
    if (ch->activeInHierarchy_ != (now && ch->activeSelf_)) ch->RecomputeActive(now, toEnable, toDisable);
}

void SceneNode::MarkInScene(bool in) {
  inScene_ = in;
  for (auto& ch : children_) ch->MarkInScene(in);
}

SceneNode* SceneNode::root() {
  SceneNode* n = this;
  while (n->parent_) n = n->parent_;
  return n;
}

SceneNode* SceneNode::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)].get();
}

// 0 is also the answer when the node is not found among the roots, as for a detached tree's root,
// so it does not prove first place.
int SceneNode::GetSiblingIndex() const {
  if (!parent_) {
    if (!Engine::HasCurrent()) return 0;
    auto& roots = Engine::Current().roots();
    for (std::size_t i = 0; i < roots.size(); ++i)
      if (roots[i].get() == this) return static_cast<int>(i);
    return 0;
  }
  for (std::size_t i = 0; i < parent_->children_.size(); ++i)
    if (parent_->children_[i].get() == this) return static_cast<int>(i);
  return 0;
}

void SceneNode::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& v = parent_->children_;
  auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == this; });
  // Ownership is moved out before the erase; erasing the filled slot would destroy this node.
  std::unique_ptr<SceneNode> self = std::move(*it);
  v.erase(it);
  // The clamp uses the size after removal: among four siblings v.size() is 3 here, so index 9
  // becomes 3, the last place.
  index = std::clamp(index, 0, static_cast<int>(v.size()));
  v.insert(v.begin() + index, std::move(self));
}

// Refuses the present parent, the node itself and its own descendants, which would close a cycle.
// The world placement is read before the link changes, because afterwards it would be computed
// from the new parent.
void SceneNode::SetParent(SceneNode* newParent, bool worldPositionStays) {
  if (newParent == parent_ || newParent == this || (newParent && newParent->IsChildOf(this))) return;
  glm::vec3 worldPos = position();
  glm::quat worldRot = rotation();
  glm::vec3 worldScale = lossyScale();

  if (!parent_ && !inScene_) return;  // a detached tree's root is owned by its builder
  const bool wasInScene = inScene_;
  std::unique_ptr<SceneNode> self;
  if (parent_) {
    auto& v = parent_->children_;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == this; });
    self = std::move(*it);
    v.erase(it);
  } else {
    self = Engine::Current().TakeRoot(this);
  }
  LinkParent(newParent);
  if (newParent) {
    newParent->children_.push_back(std::move(self));
  } else {
    Engine::Current().PutRoot(std::move(self));
  }
  if (worldPositionStays) {
    // These run after LinkParent, so they convert the saved world values through the new parent.
    // Scale is divided axis by axis: world 6 under a parent of 2 gives local 3. Where the parent's
    // scale is 0 the world value is stored as it is, avoiding a division by zero.
    SetPosition(worldPos);
    SetRotation(worldRot);
    glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.f);
    SetLocalScale(glm::vec3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x, ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                            ps.z != 0 ? worldScale.z / ps.z : worldScale.z));
  }
  bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
  std::vector<Component*> toEnable, toDisable;
  RecomputeActive(parentActive, toEnable, toDisable);
  // A node without a parent counts as live here, since PutRoot has just made it a root of the
  // scene.
  const bool nowInScene = parent_ ? parent_->inScene_ : true;
  if (nowInScene != wasInScene) {
    // Crossing into or out of the live scene wakes or stops the whole subtree, whatever its
    // activeness did.
    MarkInScene(nowInScene);
    // RecomputeActive listed only components whose activeness changed. A crossing concerns them
    // all, so the lists are rebuilt from the full subtree, inactive nodes included.
    toEnable.clear();
    toDisable.clear();
    auto collect = [](auto& self, SceneNode* n, std::vector<Component*>& out) -> void {
      for (auto& c : n->components_) out.push_back(c.get());
      for (auto& ch : n->children_) self(self, ch.get(), out);
    };
    collect(collect, this, nowInScene ? toEnable : toDisable);
    if (Engine::HasCurrent()) Engine::Current().OnActivationChanged(toEnable, toDisable);
    return;
  }
  if (inScene_ && Engine::HasCurrent()) Engine::Current().OnActivationChanged(toEnable, toDisable);
}

// A new node has activeSelf_ true, so copying the parent's effective flag is already correct. It
// has no components yet, so there is no event to deliver.
SceneNode* SceneNode::CreateChild(const std::string& childName) {
  auto child = std::make_unique<SceneNode>(childName);
  SceneNode* raw = child.get();
  raw->LinkParent(this);
  raw->inScene_ = inScene_;
  raw->activeInHierarchy_ = activeInHierarchy_;
  children_.push_back(std::move(child));
  return raw;
}

SceneNode* SceneNode::FindChild(std::string_view childName) const {
  for (auto& c : children_)
    if (c->name == childName) return c.get();
  return nullptr;
}

// Empty parts are skipped, so "/A//B/" finds the same node as "A/B", and an empty path returns
// this node.
SceneNode* SceneNode::Find(std::string_view path) const {
  const SceneNode* n = this;
  while (!path.empty() && n) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    n = n->FindChild(part);
  }
  return const_cast<SceneNode*>(n);
}

// A child's whole subtree is searched before its next sibling, so a deep match under the first
// child wins over a direct second child.
SceneNode* SceneNode::FindDeep(std::string_view childName) const {
  for (auto& c : children_) {
    if (c->name == childName) return c.get();
    if (SceneNode* d = c->FindDeep(childName)) return d;
  }
  return nullptr;
}

std::string SceneNode::Path() const {
  std::string p = "/" + name;
  for (const SceneNode* n = parent_; n; n = n->parent_) p = "/" + n->name + p;
  return p;
}

bool SceneNode::IsChildOf(const SceneNode* ancestor) const {
  for (const SceneNode* n = parent_; n; n = n->parent_)
    if (n == ancestor) return true;
  return false;
}

Component* SceneNode::AddComponent(const TypeInfo& type) {
  if (!type.factory) return nullptr;
  return AddComponent(type.factory());
}

// The engine is told last, when the component is already linked, counted and listed, so its
// handlers can find it on the node.
Component* SceneNode::AddComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->node_ = this;
  raw->serial_ = ++componentChanges_;
  CountOnNodes(*raw, +1);
  components_.push_back(std::move(c));
  componentsVersion_ = raw->serial_;
  if (inScene_ && Engine::HasCurrent()) Engine::Current().OnComponentAdded(*raw);
  return raw;
}

// The answer is cached until componentsVersion_ moves. The initial stayCheckedAt_ matches no real
// version, so the first call does the check.
bool SceneNode::HandlesTriggerStay() const {
  if (stayCheckedAt_ != componentsVersion_) {
    stayCheckedAt_ = componentsVersion_;
    handlesStay_ = std::any_of(components_.begin(), components_.end(), [](const std::unique_ptr<Component>& c) {
      const Component& component = *c;
      const TypeInfo& t = component.GetType();
      // A class without its own type information reports that of a base, whose flag says nothing
      // about an override; the typeid mismatch makes the answer true.
      return t.handlesTriggerStay || !t.cppType || typeid(component) != *t.cppType;
    });
  }
  return handlesStay_;
}

Component* SceneNode::GetComponent(const TypeInfo& type) const {
  for (auto& c : components_)
    if (c->GetType().IsA(type)) return c.get();
  return nullptr;
}

// --- placement

glm::quat QuatFromEuler(const glm::vec3& d) {
  // For example (0, 90, 0) turns forward from +Z to +X.
  glm::vec3 r = glm::radians(d);
  // Z first, then X, then Y: q = qy * qx * qz.
  glm::mat4 m = glm::eulerAngleYXZ(r.y, r.x, r.z);
  return glm::normalize(glm::quat_cast(m));
}

glm::vec3 EulerFromQuat(const glm::quat& q) {
  float y, x, z;
  glm::extractEulerAngleYXZ(glm::mat4_cast(q), y, x, z);
  // Brings an angle into [0, 360) and snaps rounding noise to 0: -90 becomes 270, while -0.0001
  // first becomes 359.9999 and then 0.
  auto wrap = [](float deg) {
    float w = std::fmod(deg, 360.f);
    if (w < 0) w += 360.f;
    if (w >= 359.9995f) w = 0;
    if (std::fabs(w) < 0.0005f) w = 0;
    return w;
  };
  return {wrap(glm::degrees(x)), wrap(glm::degrees(y)), wrap(glm::degrees(z))};
}

glm::vec3 SceneNode::localEulerAngles() const { return EulerFromQuat(localRotation_); }
void SceneNode::SetLocalEulerAngles(const glm::vec3& d) {
  localRotation_ = QuatFromEuler(d);
  PlacementChanged();
}

// A point is scaled, then rotated, then moved: (1, 0, 0) with scale 2, a 90 degree turn about Y
// and position (5, 0, 0) lands at (5, 0, -2).
glm::mat4 SceneNode::LocalMatrix() const {
  glm::mat4 m = glm::translate(glm::mat4(1.f), localPosition_);
  m *= glm::mat4_cast(localRotation_);
  return glm::scale(m, localScale_);
}

namespace {
// Every marking takes a new stamp, so a stamp never comes back to a value a reader kept.
std::uint64_t gPlacementStamps = 0;
}  // namespace

// Stopping at a marked child is sound because RebuildWorld settles the parents first, so a clean
// node never hangs below a marked one. A node already marked gets no new stamp and tells no
// watcher until a read has settled it.
void SceneNode::MarkSubtree() {
  placementDirty_ = true;
  placementStamp_ = ++gPlacementStamps;
  if (colliderWatches_ != 0) TellColliderWatchers();
  for (auto& ch : children_)
    if (!ch->placementDirty_) ch->MarkSubtree();
}

void SceneNode::TellColliderWatchers() {
  // A watcher only takes note (it reads the node at its next step), so the list cannot change.
  for (auto& c : components_)
    if (auto* collider = detail::ComponentAs<Collider>(c.get()); collider && collider->watcher_)
      collider->watcher_->ColliderChanged(*collider);
}

// Recurses up to the nearest clean ancestor. lossyScale_ is a plain product per axis and ignores
// how rotations between the levels skew the scale.
void SceneNode::RebuildWorld() const {
  // The same products, in the same order, as reading each level up the chain afresh.
  if (parent_) {
    parent_->Settle();
    worldMatrix_ = parent_->worldMatrix_ * LocalMatrix();
    worldRotation_ = parent_->worldRotation_ * localRotation_;
    lossyScale_ = parent_->lossyScale_ * localScale_;
  } else {
    worldMatrix_ = LocalMatrix();
    worldRotation_ = localRotation_;
    lossyScale_ = localScale_;
  }
  placementDirty_ = false;
}

// Under a parent at (10, 0, 0) with scale 2 and no rotation, world (14, 0, 0) is stored as local
// (2, 0, 0).
void SceneNode::SetPosition(const glm::vec3& world) {
  SetLocalPosition(parent_ ? glm::vec3(glm::inverse(parent_->WorldMatrix()) * glm::vec4(world, 1.f)) : world);
}

// World rotation is parent * local, so the parent's inverse goes on the left; quaternion products
// do not commute.
void SceneNode::SetRotation(const glm::quat& world) {
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
  PlacementChanged();
}

glm::vec3 SceneNode::eulerAngles() const { return EulerFromQuat(rotation()); }
void SceneNode::SetEulerAngles(const glm::vec3& d) { SetRotation(QuatFromEuler(d)); }


glm::vec3 SceneNode::TransformPoint(const glm::vec3& p) const { return glm::vec3(WorldMatrix() * glm::vec4(p, 1.f)); }
glm::vec3 SceneNode::InverseTransformPoint(const glm::vec3& p) const {
  return glm::vec3(glm::inverse(WorldMatrix()) * glm::vec4(p, 1.f));
}
// Directions are only rotated, so position and scale leave their length alone.
glm::vec3 SceneNode::TransformDirection(const glm::vec3& d) const { return rotation() * d; }
glm::vec3 SceneNode::InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(rotation()) * d; }
glm::vec3 SceneNode::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 SceneNode::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 SceneNode::up() const { return rotation() * glm::vec3(0, 1, 0); }

void SceneNode::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  glm::vec3 dir = target - position();
  // A target at the node's own position gives no direction, so the rotation is kept.
  if (glm::length(dir) < 1e-6f) return;
  dir = glm::normalize(dir);
  glm::vec3 up = worldUp;
  // With up nearly parallel to dir the cross product below would be close to zero and could not be
  // normalized. Looking straight up with the default worldUp therefore uses +Z instead.
  if (std::fabs(glm::dot(dir, glm::normalize(up))) > 0.9999f) up = glm::vec3(0, 0, 1);
  // Forward is +Z, so build the frame directly: right = up × forward.
  glm::vec3 r = glm::normalize(glm::cross(up, dir));
  glm::vec3 u = glm::cross(dir, r);
  // The columns are the images of X, Y and Z. Looking along +Z with up +Y gives r = +X and u = +Y,
  // the identity.
  glm::mat3 m(r, u, dir);
  SetRotation(glm::normalize(glm::quat_cast(m)));
}

// A local delta is rotated but not scaled, so its length is in world units.
void SceneNode::Translate(const glm::vec3& delta, bool worldSpace) {
  SetPosition(position() + (worldSpace ? delta : TransformDirection(delta)));
}

void SceneNode::Rotate(const glm::vec3& e, bool worldSpace) {
  glm::quat q = QuatFromEuler(e);
  // Multiplying on the left turns about the world axes, on the right about the node's own.
  if (worldSpace) SetRotation(q * rotation());
  else SetLocalRotation(localRotation_ * q);
}

}  // namespace campus
