/*
 * Finds assets by their "kind:name" key and mixer parameters by name, and reports a miss as false,
 * null or an empty optional without adding an entry.
 */
#include "platform/engine/assets.h"

namespace campus {

CAMPUS_DEFINE_TYPE(Asset) {}
CAMPUS_DEFINE_TYPE(SoundClip) { CAMPUS_FIELD(length); }
CAMPUS_DEFINE_TYPE(SpriteAsset) { CAMPUS_FIELD(size); }
CAMPUS_DEFINE_TYPE(Material) { CAMPUS_FIELD(color); }
CAMPUS_DEFINE_TYPE(SoundMixer) {}
CAMPUS_DEFINE_TYPE(AnimatorController) {}

bool SoundMixer::SetFloat(const std::string& param, float value) {
  // Looks the name up instead of indexing the map, which would create a misspelled parameter and
  // make it seem exposed.
  auto it = parameters.find(param);
  if (it == parameters.end()) return false;
  it->second = value;
  return true;
}

std::optional<float> SoundMixer::GetFloat(const std::string& param) const {
  auto it = parameters.find(param);
  if (it == parameters.end()) return std::nullopt;
  return it->second;
}

Asset* AssetRegistry::Find(const std::string& kindAndName) const {
  auto it = byKey_.find(kindAndName);
  return it == byKey_.end() ? nullptr : it->second.get();
}

SpriteAsset* AssetRegistry::CreateRuntimeSprite(int width, int height, std::vector<unsigned char> rgba) {
  // The counter rises before use, so the first sprite's key is "sprite:runtime-1"; Clear leaves
  // the counter alone, so later names stay distinct.
  SpriteAsset* s = Add<SpriteAsset>("runtime-" + std::to_string(++runtimeCount_));
  s->size = {static_cast<float>(width), static_cast<float>(height)};
  s->rgba = std::move(rgba);
  return s;
}

std::vector<const Asset*> AssetRegistry::All() const {
  std::vector<const Asset*> out;
  for (auto& [_, a] : byKey_) out.push_back(a.get());
  return out;
}

}  // namespace campus
