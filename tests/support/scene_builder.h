#pragma once
// Building a test scene in code: roots are made detached, filled in, then attached together as one
// scene load (so every component is created in the same load, as from a scene file), with small
// helpers for the nodes, widgets and assets test scenes are made of.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace testsupport {

/// A child of `parent`, active or not.
inline campus::SceneNode* Child(campus::SceneNode* parent, const std::string& name, bool active = true) {
  campus::SceneNode* n = parent->CreateChild(name);
  n->SetActive(active);
  return n;
}

/// A child of `parent` carrying a text label, or an image.
inline campus::TextLabel* Label(campus::SceneNode* parent, const std::string& name) {
  return Child(parent, name)->AddComponent<campus::TextLabel>();
}
inline campus::ImageWidget* Image(campus::SceneNode* parent, const std::string& name) {
  return Child(parent, name)->AddComponent<campus::ImageWidget>();
}

/// Whether a node exists and is active itself.
inline bool Shown(const campus::SceneNode* n) { return n && n->activeSelf(); }

class SceneBuilder {
 public:
  explicit SceneBuilder(campus::Engine& e) : e_(e) {}
  SceneBuilder(const SceneBuilder&) = delete;
  SceneBuilder& operator=(const SceneBuilder&) = delete;

  campus::Engine& engine() { return e_; }

  /// A new root, attached after those made before it.
  campus::SceneNode* Root(const std::string& name, bool active = true) {
    roots_.push_back(e_.CreateDetached(name));
    roots_.back()->SetActive(active);
    return roots_.back().get();
  }

  /// The roots so far, for hooks that add nodes of their own before the scene is attached.
  std::vector<std::unique_ptr<campus::SceneNode>>& roots() { return roots_; }

  /// Attaches every root, in order, as one scene load; the builder is empty afterwards.
  void Attach() { e_.AttachRoots(std::exchange(roots_, {})); }

  /// The sound clip of that name, added with `length` seconds when the assets lack it.
  campus::SoundClip* Clip(const std::string& name, float length = 2.f) {
    if (auto* c = e_.assets.Find<campus::SoundClip>("sound", name)) return c;
    auto* c = e_.assets.Add<campus::SoundClip>(name);
    c->length = length;
    return c;
  }

  /// The sprite of that name, added when the assets lack it.
  campus::SpriteAsset* Sprite(const std::string& name) {
    if (auto* s = e_.assets.Find<campus::SpriteAsset>("sprite", name)) return s;
    return e_.assets.Add<campus::SpriteAsset>(name);
  }

 private:
  campus::Engine& e_;
  std::vector<std::unique_ptr<campus::SceneNode>> roots_;
};

}  // namespace testsupport
