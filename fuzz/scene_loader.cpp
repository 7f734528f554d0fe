// libFuzzer target for the scene loader: any bytes, read as a manifest and as a scene file,
// must end in a loaded scene or an error, never a crash, a leak or a hang.
//
// Scenes are built detached against a small set of assets and layers. When every component of
// a built scene is an engine widget or sound emitter, it is also attached, stepped one frame
// and destroyed, so the attach path is covered without running game code on garbage fields.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_scene.h"
#include "platform/scene/game_manifest.h"
#include "platform/scene/scene_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  campus::Engine& engine = campus::fuzz::FuzzEngine();
  campus::json doc;
  if (!campus::fuzz::ReadDocument(data, size, doc)) return 0;

  std::string error;
  campus::GameManifest manifest;
  if (campus::ParseGameManifest(doc, "game.json", manifest, error)) {
    campus::AssetRegistry scratch;
    campus::BuildAssets(manifest.assets, &scratch, error);
  }

  std::vector<std::unique_ptr<campus::SceneNode>> roots;
  if (!campus::BuildSceneTrees(engine, doc, "fuzz.json", roots, error)) return 0;
  bool attach = true;
  for (auto& r : roots) attach = attach && campus::fuzz::OnlyEngineWidgets(*r);
  if (!attach) return 0;
  campus::fuzz::AttachAndStep(engine, std::move(roots));
  campus::fuzz::ClearEngine(engine);
  return 0;
}
