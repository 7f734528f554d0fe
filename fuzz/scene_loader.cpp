// libFuzzer target for the scene loader: any bytes, read as a manifest and as a scene file,
// must end in a loaded scene or an error, never a crash, a leak or a hang.
//
// Scenes are built detached against a small set of assets and layers. When every component of
// a built scene is an engine widget or sound emitter, it is also attached, stepped one frame
// and destroyed, so the attach path is covered without running game code on garbage fields.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/scene/game_manifest.h"
#include "platform/scene/scene_loader.h"

namespace {

campus::Engine& FuzzEngine() {
  static campus::Engine* engine = [] {
    auto* e = new campus::Engine();
    e->layerNames = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
    e->assets.Add<campus::SoundClip>("win")->length = 1;
    e->assets.Add<campus::SpriteAsset>("lock")->size = {64, 64};
    e->assets.Add<campus::Material>("hair0");
    e->assets.Add<campus::SoundMixer>("master")->parameters["vM"] = 0;
    e->assets.Add<campus::AnimatorController>("girl");
    campus::Log::SetEcho(false);
    return e;
  }();
  return *engine;
}

bool OnlyEngineWidgets(const campus::SceneNode& n) {
  static const std::set<std::string> safe = {"TextLabel", "ImageWidget", "ButtonWidget",
                                             "Slider",    "UiRect",      "SoundEmitter"};
  for (auto& c : n.components())
    if (!safe.count(c->GetType().name)) return false;
  for (auto& ch : n.children())
    if (!OnlyEngineWidgets(*ch)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  campus::Engine& engine = FuzzEngine();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  campus::json doc;
  std::string error;
  if (!campus::ParseJsonText(text, "fuzz.json", doc, error)) return 0;
  if (!campus::CheckDocumentLimits(doc, error)) return 0;

  campus::GameManifest manifest;
  if (campus::ParseGameManifest(doc, "game.json", manifest, error)) {
    campus::AssetRegistry scratch;
    campus::BuildAssets(manifest.assets, &scratch, error);
  }

  std::vector<std::unique_ptr<campus::SceneNode>> roots;
  if (!campus::BuildSceneTrees(engine, doc, "fuzz.json", roots, error)) return 0;
  bool attach = true;
  for (auto& r : roots) attach = attach && OnlyEngineWidgets(*r);
  if (!attach) return 0;
  engine.AttachRoots(std::move(roots));
  engine.Tick(1.f / 60);
  std::vector<campus::SceneNode*> live;
  for (auto& r : engine.roots()) live.push_back(r.get());
  for (campus::SceneNode* n : live) engine.DestroyImmediate(n);
  campus::Log::Clear();
  return 0;
}
