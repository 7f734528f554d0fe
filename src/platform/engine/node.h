#pragma once
// Scene nodes: the tree of named, tagged, layered objects with a placement and components.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/object.h"
#include "platform/engine/reflect.h"

namespace campus {

class Component;
class Engine;

/// A node of the scene tree: name, tag, layer, own active flag, ordered children, components,
/// and its placement (local position, rotation and scale, read and written locally or in the
/// world). Owned by its parent, or by the engine when it is a root.
class SceneNode final : public Object {
  CAMPUS_TYPE(SceneNode, Object)

 public:
  explicit SceneNode(std::string name = "Node");
  ~SceneNode() override;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  // --- activeness
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Sets the own active flag; components below get Enabled/Disabled (and Created the first time).
  void SetActive(bool active);
  bool CompareTag(std::string_view t) const { return tag == t; }
  /// Whether the node belongs to the live scene (not a detached copy being built).
  bool inScene() const { return inScene_; }
  bool persistent() const { return persistent_; }

  // --- hierarchy
  SceneNode* parent() const { return parent_; }
  SceneNode* root();
  int childCount() const { return static_cast<int>(children_.size()); }
  SceneNode* GetChild(int index) const;
  const std::vector<std::unique_ptr<SceneNode>>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  /// Moves this node under `newParent` (nullptr: a root of the scene). With worldPositionStays
  /// the world placement is kept, otherwise the local one.
  void SetParent(SceneNode* newParent, bool worldPositionStays = true);
  /// Adds a new child node (active) at the end.
  SceneNode* CreateChild(const std::string& childName);
  /// Finds a descendant by relative path "A/B/C" (including inactive nodes).
  SceneNode* Find(std::string_view path) const;
  /// First direct child named `childName`.
  SceneNode* FindChild(std::string_view childName) const;
  /// Depth-first search of the subtree (this node excluded) for a name.
  SceneNode* FindDeep(std::string_view childName) const;
  /// "/Root/Child/Node": the absolute path from the scene root.
  std::string Path() const;
  bool IsChildOf(const SceneNode* ancestor) const;

  // --- components
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  /// Changes whenever a component is added to the node or removed from it, so a list derived
  /// from components() can be kept until it does.
  std::uint64_t componentsVersion() const { return componentsVersion_; }
  /// Calls `f(Component&)` on each component the node has now, in order, skipping those removed
  /// on the way and not reaching those added on the way; stops if the node itself goes. Unlike
  /// a loop over components(), `f` may add and remove components; unlike a copy of the list, it
  /// costs nothing but the calls.
  template <class F>
  void ForEachComponent(F&& f);
  /// Whether a component of the node handles the trigger "stay" event (a component of a class
  /// without its own reflected type is taken to).
  bool HandlesTriggerStay() const;
  template <class T, class... A>
  T* AddComponent(A&&... args);
  Component* AddComponent(const TypeInfo& type);
  Component* AddComponent(std::unique_ptr<Component> c);
  template <class T>
  T* GetComponent() const;
  Component* GetComponent(const TypeInfo& type) const;
  template <class T>
  std::vector<T*> GetComponents() const;
  /// On this node or any descendant (active ones unless includeInactive), depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  /// The same, added to the end of `out` (one list for a whole walk, as the scene's finds use).
  template <class T>
  void AppendComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  /// On this node or any ancestor (active ones unless includeInactive).
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;
  /// No component of type T is on any node now, so no search can find one (types known to the
  /// engine's type information only; false for others).
  template <class T>
  static bool NoneOnNodes();
  /// Counts `c` joining (+1) or leaving (-1) a node under its type and every base type.
  static void CountOnNodes(const Component& c, int change);

  // --- placement
  glm::vec3 localPosition() const { return localPosition_; }
  glm::quat localRotation() const { return localRotation_; }
  glm::vec3 localScale() const { return localScale_; }
  void SetLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    PlacementChanged();
  }
  void SetLocalRotation(const glm::quat& q) {
    localRotation_ = glm::normalize(q);
    PlacementChanged();
  }
  void SetLocalScale(const glm::vec3& s) {
    localScale_ = s;
    PlacementChanged();
  }
  glm::vec3 localEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);

  // World placement reads come from a cache kept per node: a change of a node's own placement or
  // of its parent marks the node and its subtree, and the next read rebuilds the chain above it.
  glm::vec3 position() const {
    return parent_ ? glm::vec3(parent_->WorldMatrix() * glm::vec4(localPosition_, 1.f)) : localPosition_;
  }
  void SetPosition(const glm::vec3& world);
  glm::quat rotation() const {
    Settle();
    return worldRotation_;
  }
  void SetRotation(const glm::quat& world);
  glm::vec3 eulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);
  glm::vec3 lossyScale() const {
    Settle();
    return lossyScale_;
  }

  glm::mat4 LocalMatrix() const;
  glm::mat4 WorldMatrix() const {
    Settle();
    return worldMatrix_;
  }
  /// Changes whenever the node's world placement (or scale) may have changed, through its own
  /// placement, an ancestor's or a new parent; a reader that keeps the value and calls Settle()
  /// when it reads the placement knows a node whose stamp is unchanged has not moved.
  std::uint64_t placementStamp() const { return placementStamp_; }
  /// Brings the cached world placement up to date (done by every world read).
  void Settle() const {
    if (placementDirty_) RebuildWorld();
  }
  glm::vec3 TransformPoint(const glm::vec3& p) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
  glm::vec3 TransformDirection(const glm::vec3& d) const;
  glm::vec3 InverseTransformDirection(const glm::vec3& d) const;
  glm::vec3 forward() const;
  glm::vec3 right() const;
  glm::vec3 up() const;
  /// Turns the node so its forward axis points at `target` with `worldUp` as up.
  void LookAt(const glm::vec3& target, const glm::vec3& worldUp = {0, 1, 0});
  void Translate(const glm::vec3& delta, bool worldSpace = false);
  /// Rotates by Euler angles in degrees, in local space unless worldSpace.
  void Rotate(const glm::vec3& eulerDegrees, bool worldSpace = false);

 private:
  friend class Engine;
  friend class Component;
  friend class Collider;
  void RecomputeActive(bool parentActive, std::vector<Component*>& toEnable, std::vector<Component*>& toDisable);
  void MarkInScene(bool inScene);
  /// Links the node under `parent` (nullptr: no parent) without lifecycle; its placement is
  /// re-read from there.
  void LinkParent(SceneNode* parent) {
    parent_ = parent;
    PlacementChanged();
  }
  /// Marks this node and its subtree: their world placement is to be rebuilt. A marked node's
  /// subtree is marked already, so the walk stops there.
  void PlacementChanged() {
    if (!placementDirty_) MarkSubtree();
  }
  void MarkSubtree();
  /// Tells the watchers of the node's colliders that it moved.
  void TellColliderWatchers();
  void RebuildWorld() const;

  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool inScene_ = false;
  bool persistent_ = false;
  bool destroyPending_ = false;
  SceneNode* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneNode>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::uint64_t componentsVersion_ = 0;
  mutable std::uint64_t stayCheckedAt_ = ~std::uint64_t{0};  // components version last checked
  mutable bool handlesStay_ = false;
  // One counter for component serials and list versions, so a version never repeats.
  static inline std::uint64_t componentChanges_ = 0;
  glm::vec3 localPosition_{0.f};
  glm::quat localRotation_{1.f, 0.f, 0.f, 0.f};
  glm::vec3 localScale_{1.f};
  // The world placement as of the last read; valid unless placementDirty_.
  mutable bool placementDirty_ = true;
  mutable glm::quat worldRotation_{1.f, 0.f, 0.f, 0.f};
  mutable glm::vec3 lossyScale_{1.f};
  mutable glm::mat4 worldMatrix_{1.f};
  std::uint64_t placementStamp_ = 0;
  std::uint32_t colliderWatches_ = 0;  // colliders on the node with a watcher
};

/// Switches a node on or off when there is one: an unset or destroyed reference does nothing.
inline void SetActive(const Ref<SceneNode>& node, bool active) {
  if (SceneNode* n = node.Get()) n->SetActive(active);
}
inline void SetActive(SceneNode* node, bool active) {
  if (node) node->SetActive(active);
}
/// Switches every node of a list on or off, in list order, passing over unset and destroyed ones.
inline void SetActive(const std::vector<Ref<SceneNode>>& nodes, bool active) {
  for (const Ref<SceneNode>& node : nodes) SetActive(node, active);
}

/// Placement handles are the node itself: a node carries its transform.
using NodeTransform = SceneNode;

/// Euler angles in degrees (rotation about Z, then X, then Y) to a quaternion and back; the
/// angles read back lie in [0, 360).
glm::quat QuatFromEuler(const glm::vec3& degrees);
glm::vec3 EulerFromQuat(const glm::quat& q);

}  // namespace campus
