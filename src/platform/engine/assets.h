#pragma once
// Assets named in the game manifest: sounds, sprites, materials, mixers, animator controllers.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/engine/object.h"
#include "platform/engine/reflect.h"

namespace campus {

/// Base of every asset; referenced from fields as "kind:NAME".
class Asset : public Object {
  CAMPUS_TYPE(Asset, Object)

 public:
  std::string name;
  /// "sound", "sprite", "material", "mixer" or "anim".
  virtual std::string Kind() const { return "asset"; }
};

/// A sound with its length in seconds.
class SoundClip final : public Asset {
  CAMPUS_TYPE(SoundClip, Asset)

 public:
  float length = 0;
  std::string Kind() const override { return "sound"; }
};

/// A picture: its size in pixels and, for decoded downloads, its RGBA pixels.
class SpriteAsset final : public Asset {
  CAMPUS_TYPE(SpriteAsset, Asset)

 public:
  glm::vec2 size{0.f};
  /// How many pixels make one world unit when the sprite is drawn in the world.
  float pixelsPerUnit = 100;
  /// The sprite's extent in world units, as a sprite renderer draws it.
  glm::vec2 bounds() const { return pixelsPerUnit > 0 ? size / pixelsPerUnit : glm::vec2(0.f); }
  std::vector<unsigned char> rgba;  // empty for bundled sprites, which are only named
  std::string Kind() const override { return "sprite"; }
};

/// A surface material; the game only reads and sets its colour.
class Material final : public Asset {
  CAMPUS_TYPE(Material, Asset)

 public:
  Color color;
  std::string Kind() const override { return "material"; }
};

/// An audio mixer with exposed float parameters set by name.
class SoundMixer final : public Asset {
  CAMPUS_TYPE(SoundMixer, Asset)

 public:
  std::map<std::string, float> parameters;
  /// False when the mixer exposes no parameter of that name.
  bool SetFloat(const std::string& param, float value);
  std::optional<float> GetFloat(const std::string& param) const;
  std::string Kind() const override { return "mixer"; }
};

/// An animator controller: named parameters and layers of states with lengths and loop flags,
/// the events each state's clip calls, and bool-driven transitions between states.
class AnimatorController final : public Asset {
  CAMPUS_TYPE(AnimatorController, Asset)

 public:
  enum class ParamType { Trigger, Bool, Int, Float };
  /// A named operation the clip calls on its node's components when playback passes `time`
  /// (normalized: 0 the start, 1 the end of one play).
  struct Event {
    float time = 0;
    std::string function;
  };
  /// Leaves the state for `to` as soon as the bool parameter `parameter` reads `value`.
  struct Transition {
    std::string to;
    std::string parameter;
    bool value = true;
  };
  struct State {
    State() = default;
    State(std::string stateName, float stateLength = 1, bool loops = false)
        : name(std::move(stateName)), length(stateLength), loop(loops) {}
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<Event> events;
    std::vector<Transition> transitions;
  };
  struct Layer {
    std::vector<State> states;
  };
  std::vector<std::pair<std::string, ParamType>> parameters;
  std::vector<Layer> layers;
  std::string Kind() const override { return "anim"; }
};

/// Owns every asset of the running game, by kind and name.
class AssetRegistry {
 public:
  template <class T>
  T* Add(const std::string& name) {
    auto a = std::make_unique<T>();
    a->name = name;
    T* raw = a.get();
    byKey_[raw->Kind() + ":" + name] = std::move(a);
    return raw;
  }
  /// "sound:win" → the asset, or nullptr.
  Asset* Find(const std::string& kindAndName) const;
  template <class T>
  T* Find(const std::string& kind, const std::string& name) const {
    return dynamic_cast<T*>(Find(kind + ":" + name));
  }
  /// A sprite made at run time (e.g. from a downloaded picture), owned by the registry.
  SpriteAsset* CreateRuntimeSprite(int width, int height, std::vector<unsigned char> rgba);
  void Clear() { byKey_.clear(); }
  std::vector<const Asset*> All() const;

 private:
  std::map<std::string, std::unique_ptr<Asset>> byKey_;
  int runtimeCount_ = 0;
};

}  // namespace campus
