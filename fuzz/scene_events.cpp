// libFuzzer target for what a loaded scene does when it is used: a fuzzed scene of engine widgets
// is attached, then for a few frames every button is pressed, every toggle flipped and every
// scene event raised, so wiring the loader accepts (a button pressing itself, events raising one
// another in a ring, calls that switch nodes off or change the widgets they run through) must
// end in a logged error at worst, never a crash, a leak or a hang.
//
// Calls of class-level operations are left out: they reach game code that a scene of widgets
// alone does not set up.
//
// Byte changes rarely turn one valid wiring into another, so the target brings its own mutator
// for inputs that are JSON: it rewires a text (a call's target, operation or argument) to a
// reference or operation name of the scene's own nodes and components, or repeats an element
// of an array (a call, a component, a node); any other input gets libFuzzer's byte mutations.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_scene.h"
#include "platform/engine/scene_event.h"
#include "platform/engine/ui.h"

namespace {

constexpr int kFrames = 3;

bool NoClassLevelCalls(const campus::SceneNode& n) {
  for (auto& c : n.components())
    for (const campus::FieldInfo* f : c->GetType().AllFields()) {
      if (f->codec->TypeName() != campus::Codec<campus::SceneEvent>::Name()) continue;
      const auto* event = static_cast<const campus::SceneEvent*>(f->address(c.get()));
      for (const campus::SceneCall& call : event->calls)
        if (call.isStatic) return false;
    }
  for (auto& ch : n.children())
    if (!NoClassLevelCalls(*ch)) return false;
  return true;
}

void CollectComponents(campus::SceneNode& n, std::vector<campus::Ref<campus::Component>>& out) {
  for (auto& c : n.components()) out.emplace_back(c.get());
  for (auto& ch : n.children()) CollectComponents(*ch, out);
}

// Uses every widget once, in scene order; a widget a call destroyed or switched off is skipped
// or refuses as it would for a user.
void UseEverything(campus::Engine& engine) {
  std::vector<campus::Ref<campus::Component>> all;
  for (auto& r : engine.roots()) CollectComponents(*r, all);
  for (campus::Ref<campus::Component>& ref : all) {
    if (auto* button = dynamic_cast<campus::ButtonWidget*>(ref.Get())) button->Press();
    if (auto* toggle = dynamic_cast<campus::Toggle*>(ref.Get())) toggle->Flip();
    campus::Component* c = ref.Get();
    if (!c) continue;
    for (const campus::FieldInfo* f : c->GetType().AllFields()) {
      if (f->codec->TypeName() != campus::Codec<campus::SceneEvent>::Name()) continue;
      // A call may destroy the component that holds the event: raise nothing more of it.
      if (!ref.Get()) break;
      static_cast<const campus::SceneEvent*>(f->address(c))->Invoke();
    }
  }
}

// What a rewiring can pick from: every text, array and "/path:Type" of the document, and the
// operation names of its component types.
struct Parts {
  std::vector<campus::json*> texts;
  std::vector<campus::json*> arrays;
  std::vector<std::string> names;
};

void Gather(campus::json& j, const std::string& path, Parts& parts) {
  if (j.is_string()) {
    parts.texts.push_back(&j);
    return;
  }
  if (j.is_array()) {
    parts.arrays.push_back(&j);
    for (auto& e : j) Gather(e, path, parts);
    return;
  }
  if (!j.is_object()) return;
  std::string here = path;
  if (j.contains("name") && j["name"].is_string()) {
    here = path + "/" + j["name"].get<std::string>();
    parts.names.push_back(here);
  }
  if (j.contains("type") && j["type"].is_string()) {
    const std::string type = j["type"].get<std::string>();
    parts.names.push_back(path + ":" + type);
    if (const campus::TypeInfo* t = campus::TypeRegistry::Find(type))
      for (const campus::OpInfo* op : t->AllOps()) parts.names.push_back(op->name);
  }
  for (auto it = j.begin(); it != j.end(); ++it) Gather(it.value(), here, parts);
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
  std::minstd_rand random(seed);
  campus::json doc = campus::json::parse(data, data + size, nullptr, false);
  if (doc.is_discarded() || random() % 4 == 0) return LLVMFuzzerMutate(data, size, maxSize);
  Parts parts;
  Gather(doc, "", parts);
  parts.names.push_back("SetActive");
  if (random() % 3 != 0 && !parts.texts.empty()) {
    *parts.texts[random() % parts.texts.size()] = parts.names[random() % parts.names.size()];
  } else if (!parts.arrays.empty()) {
    campus::json& array = *parts.arrays[random() % parts.arrays.size()];
    if (array.empty()) return LLVMFuzzerMutate(data, size, maxSize);
    array.push_back(campus::json(array[random() % array.size()]));
  } else {
    return LLVMFuzzerMutate(data, size, maxSize);
  }
  const std::string out = doc.dump();
  if (out.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data, out.data(), out.size());
  return out.size();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  campus::Engine& engine = campus::fuzz::FuzzEngine();
  campus::json doc;
  if (!campus::fuzz::ReadDocument(data, size, doc)) return 0;
  std::string error;
  std::vector<std::unique_ptr<campus::SceneNode>> roots;
  if (!campus::BuildSceneTrees(engine, doc, "fuzz.json", roots, error)) return 0;
  for (auto& r : roots)
    if (!campus::fuzz::OnlyEngineWidgets(*r) || !NoClassLevelCalls(*r)) return 0;
  campus::fuzz::AttachAndStep(engine, std::move(roots));
  for (int frame = 0; frame < kFrames; ++frame) {
    UseEverything(engine);
    engine.Tick(1.f / 60);
  }
  campus::fuzz::ClearEngine(engine);
  return 0;
}
