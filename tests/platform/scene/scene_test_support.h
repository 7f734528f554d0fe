#pragma once
// Shared fixtures of the scene loader tests: a scratch folder and a component with one field
// of every value kind a scene file can carry.

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/scene_event.h"
#include "platform/engine/statics.h"
#include "platform/engine/ui.h"

namespace campus::scene_test {

/// A fresh folder under the system's temporary folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("campus-scene-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  void Write(const std::string& relative, const std::string& text) const {
    std::filesystem::path p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

 private:
  std::filesystem::path path_;
};

CAMPUS_ENUM(ProbeMode, Idle, Run = 3, Stop)

/// A record held by value inside KindsProbe.
struct ProbeRecord {
  CAMPUS_RECORD(ProbeRecord)
  int id = 0;
  std::string label;
  Ref<SceneNode> where;
};

/// One field of every kind, and the order in which probes were created.
class KindsProbe : public Component {
  CAMPUS_TYPE(KindsProbe, Component)

 public:
  int count = 0;
  float speed = 0;
  bool flag = false;
  std::string title = "untitled";
  ProbeMode mode = ProbeMode::Idle;
  glm::vec2 v2{0.f};
  glm::vec3 v3{0.f};
  glm::vec4 v4{0.f};
  glm::quat rot{1.f, 0.f, 0.f, 0.f};
  Color tint;
  Ref<SceneNode> target;
  Ref<TextLabel> label;
  Ref<Collider> anyCollider;
  Ref<SoundClip> clip;
  Ref<SpriteAsset> sprite;
  Ref<Material> material;
  Ref<SoundMixer> mixer;
  Ref<AnimatorController> anim;
  std::vector<Ref<SoundClip>> clips;
  std::vector<int> numbers;
  std::optional<std::string> maybeText = std::string("set");
  std::optional<std::vector<int>> maybeNumbers = std::vector<int>{1};
  ProbeRecord record;
  std::vector<ProbeRecord> records;
  SceneEvent onDone;

  int pings = 0;
  int lastValue = 0;
  void Ping() { ++pings; }
  void SetCount(int v) { lastValue = v; }

  /// Names of probes' nodes in the order their Created arrived, and whether `target` was set then.
  static inline Static<std::vector<std::string>> createdOrder{};
  bool targetSetWhenCreated = false;
  void Created() override {
    createdOrder->push_back(node()->name);
    targetSetWhenCreated = static_cast<bool>(target);
  }
};

}  // namespace campus::scene_test
