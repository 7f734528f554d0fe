#pragma once
// What the scene fuzz targets share: one engine with a small set of assets and layers, and the
// check that a built scene holds only engine widgets and sound emitters, whose code is safe to
// run on whatever fields a fuzzed file gives them.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/scene/scene_loader.h"

namespace campus::fuzz {

inline Engine& FuzzEngine() {
  static Engine* engine = [] {
    auto* e = new Engine();
    e->layerNames = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
    e->assets.Add<SoundClip>("win")->length = 1;
    e->assets.Add<SpriteAsset>("lock")->size = {64, 64};
    e->assets.Add<Material>("hair0");
    e->assets.Add<SoundMixer>("master")->parameters["vM"] = 0;
    e->assets.Add<AnimatorController>("girl");
    Log::SetEcho(false);
    return e;
  }();
  return *engine;
}

inline bool OnlyEngineWidgets(const SceneNode& n) {
  static const std::set<std::string> safe = {"TextLabel", "ImageWidget", "ButtonWidget", "Slider",
                                             "Toggle",    "UiRect",      "SoundEmitter"};
  for (auto& c : n.components())
    if (!safe.count(c->GetType().name)) return false;
  for (auto& ch : n.children())
    if (!OnlyEngineWidgets(*ch)) return false;
  return true;
}

/// The input as a JSON document within the loader's limits; false for anything else.
inline bool ReadDocument(const std::uint8_t* data, std::size_t size, json& doc) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  return ParseJsonText(text, "fuzz.json", doc, error) && CheckDocumentLimits(doc, error);
}

/// Attaches built scene trees and steps one frame.
inline void AttachAndStep(Engine& engine, std::vector<std::unique_ptr<SceneNode>> roots) {
  engine.AttachRoots(std::move(roots));
  engine.Tick(1.f / 60);
}

/// Destroys every root of the engine and forgets the log, ready for the next input.
inline void ClearEngine(Engine& engine) {
  std::vector<SceneNode*> live;
  for (auto& r : engine.roots()) live.push_back(r.get());
  for (SceneNode* n : live) engine.DestroyImmediate(n);
  Log::Clear();
}

}  // namespace campus::fuzz
