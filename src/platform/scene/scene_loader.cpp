/*
 * Turns JSON text into documents and scene documents into node trees. LoadSceneDocument relies on
 * BuildSceneTrees, which checks the document's limits before SceneReader sees it, because the
 * reader recurses through children with no depth limit of its own. The reader first creates
 * detached nodes and components, queuing each component with a pointer to its JSON, then works
 * through the queue to decode fields against the finished trees. The first error ends the work and
 * travels up as a false return with a message. ParseJsonText is a separate step; the others take a
 * document that is already parsed.
 */
#include "platform/scene/scene_loader.h"

#include <cmath>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/scene/game_manifest.h"
#include "platform/scene/ref_resolver.h"

namespace campus {

namespace {

constexpr const char* kSceneFormat = "campus-scene/1";
// Beyond this a float cannot be converted to a 64-bit whole number.
constexpr double kLargestNumber = 9.2e18;

// Path "nodes[3]", key "children" and i = 0 give "nodes[3].children[0]"; an empty path gives
// "children[0]" with no leading dot.
std::string Index(const std::string& path, const char* key, std::size_t i) {
  return (path.empty() ? std::string(key) : path + "." + key) + "[" + std::to_string(i) + "]";
}

std::string Key(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

// Walks the document depth first and stops at the first violation. The root has depth 0, so a
// value 128 containers below it passes and one at 129 is refused.
bool CheckLimits(const json& j, const std::string& path, int depth, std::string& error) {
  // Tested before descending, which also bounds the recursion of this function.
  if (depth > kMaxDocumentDepth) {
    error = (path.empty() ? std::string("(document)") : path) + ": nested deeper than " +
            std::to_string(kMaxDocumentDepth) + " levels";
    return false;
  }
  if (j.is_number_float()) {
    double d = j.get<double>();
    // NaN compares false with everything, so the magnitude test alone would let it through.
    if (!std::isfinite(d) || std::fabs(d) > kLargestNumber) {
      error = path + ": number out of range" + (std::isfinite(d) ? ": " + detail::Excerpt(j) : std::string());
      return false;
    }
  } else if (j.is_array()) {
    for (std::size_t i = 0; i < j.size(); ++i)
      if (!CheckLimits(j[i], path + "[" + std::to_string(i) + "]", depth + 1, error)) return false;
  } else if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!CheckLimits(it.value(), Key(path, it.key()), depth + 1, error)) return false;
  }
  return true;
}

/// A component waiting for its fields, with the JSON it came from and where that JSON is.
struct PendingComponent {
  // Not owned: the node it was added to holds it, so the trees must outlive this entry.
  Component* component;
  // Points into the caller's document, which must stay alive and unchanged until the fields are
  // applied.
  const json* source;
  std::string path;
};

/// Reads a document into detached trees (phase 1: nodes and components; phase 2: fields).
class SceneReader {
 public:
  SceneReader(Engine& engine, std::string fileLabel) : engine_(engine), label_(std::move(fileLabel)) {}

  // Assigns roots only after the last field is decoded; on failure the trees in built are freed
  // and roots keeps what it had. Use a reader for one call, since pending_ is not emptied.
  bool Read(const json& doc, std::vector<std::unique_ptr<SceneNode>>& roots) {
    if (!doc.is_object()) return Fail("", "expected a scene object, got " + detail::Excerpt(doc));
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "format" && it.key() != "name" && it.key() != "nodes") return Fail(detail::Excerpt(it.key()), "unknown key");
    // On a const document, operator[] with a missing key is undefined behaviour, so contains must
    // come first here and in the checks below.
    if (!doc.contains("format") || doc["format"] != kSceneFormat)
      return Fail("format", std::string("expected \"") + kSceneFormat + "\", got " +
                                (doc.contains("format") ? detail::Excerpt(doc["format"]) : "nothing"));
    if (doc.contains("name") && !doc["name"].is_string())
      return Fail("name", "expected a text, got " + detail::Excerpt(doc["name"]));
    if (!doc.contains("nodes") || !doc["nodes"].is_array())
      return Fail("nodes", "expected an array of nodes");
    const json& nodes = doc["nodes"];
    std::vector<std::unique_ptr<SceneNode>> built;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const std::string at = Index("", "nodes", i);
      std::string name;
      if (!ReadName(nodes[i], at, name)) return false;
      std::unique_ptr<SceneNode> root = engine_.CreateDetached(name);
      if (!ReadNode(*root, nodes[i], at)) return false;
      built.push_back(std::move(root));
    }
    // The resolver keeps a reference to built, so its last use must come before built is moved
    // into roots.
    NodeTreeResolver refs(built, engine_.assets);
    for (const PendingComponent& p : pending_)
      if (!ApplyFields(p, refs)) return false;
    roots = std::move(built);
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  // Returns false so that a caller can record the error and leave in one statement. An empty path,
  // used for the document itself, leaves out the path part.
  bool Fail(const std::string& path, const std::string& reason) {
    error_ = label_ + ": " + (path.empty() ? reason : path + ": " + reason);
    return false;
  }

  // Runs before ReadNode because a node is created with its name. It also establishes that jn is
  // an object, which ReadNode takes for granted.
  bool ReadName(const json& jn, const std::string& at, std::string& name) {
    if (!jn.is_object()) return Fail(at, "expected a node object, got " + detail::Excerpt(jn));
    if (!jn.contains("name") || !jn["name"].is_string() || jn["name"].get<std::string>().empty())
      return Fail(Key(at, "name"), "a node needs a name");
    name = jn["name"].get<std::string>();
    return true;
  }

  bool ReadVec3(const json& j, const std::string& at, glm::vec3& out) {
    DecodeError err;
    // Writes three floats starting at x, relying on y and z following it directly in glm::vec3.
    if (!detail::DecodeFloats(&out.x, 3, j, err)) return Fail(at, err.reason);
    return true;
  }

  // Fills a node that already exists; an absent key leaves the value the node was created with.
  // Recursion is bounded by the limit check: each generation adds two JSON levels, the children
  // array and the node object. A root node sits at depth 2 and its name at 3, so a node of
  // generation 63 has its name at depth 127, while generation 64 would need 129 and is refused.
  bool ReadNode(SceneNode& node, const json& jn, const std::string& at) {
    static const char* const kKeys[] = {"name",  "tag",   "layer",      "active",  "position",
                                        "rotation", "scale", "components", "children"};
    // Goes through the keys present, so a misspelt key is reported instead of being silently
    // ignored.
    for (auto it = jn.begin(); it != jn.end(); ++it) {
      bool known = false;
      for (const char* k : kKeys) known = known || it.key() == k;
      if (!known) return Fail(Key(at, detail::Excerpt(it.key())), "unknown key of a node");
    }
    if (jn.contains("tag")) {
      if (!jn["tag"].is_string()) return Fail(Key(at, "tag"), "expected a text, got " + detail::Excerpt(jn["tag"]));
      node.tag = jn["tag"].get<std::string>();
    }
    if (jn.contains("layer") && !ReadLayer(node, jn["layer"], Key(at, "layer"))) return false;
    if (jn.contains("active")) {
      if (!jn["active"].is_boolean())
        return Fail(Key(at, "active"), "expected true or false, got " + detail::Excerpt(jn["active"]));
      node.SetActive(jn["active"].get<bool>());
    }
    // Shared by the three blocks below; each returns before using it when its read fails.
    glm::vec3 v;
    if (jn.contains("position")) {
      if (!ReadVec3(jn["position"], Key(at, "position"), v)) return false;
      node.SetLocalPosition(v);
    }
    if (jn.contains("rotation")) {
      if (!ReadVec3(jn["rotation"], Key(at, "rotation"), v)) return false;
      node.SetLocalRotation(QuatFromEuler(v));
    }
    if (jn.contains("scale")) {
      if (!ReadVec3(jn["scale"], Key(at, "scale"), v)) return false;
      node.SetLocalScale(v);
    }
    if (jn.contains("components")) {
      const json& cs = jn["components"];
      if (!cs.is_array()) return Fail(Key(at, "components"), "expected an array of components, got " + detail::Excerpt(cs));
      // Components come before children, so pending_ lists a parent's components ahead of its
      // descendants', and fields are applied in that order.
      for (std::size_t i = 0; i < cs.size(); ++i)
        if (!ReadComponent(node, cs[i], Index(at, "components", i))) return false;
    }
    if (jn.contains("children")) {
      const json& ch = jn["children"];
      if (!ch.is_array()) return Fail(Key(at, "children"), "expected an array of nodes, got " + detail::Excerpt(ch));
      for (std::size_t i = 0; i < ch.size(); ++i) {
        const std::string cat = Index(at, "children", i);
        std::string name;
        if (!ReadName(ch[i], cat, name)) return false;
        if (!ReadNode(*node.CreateChild(name), ch[i], cat)) return false;
      }
    }
    return true;
  }

  bool ReadLayer(SceneNode& node, const json& j, const std::string& at) {
    if (j.is_string()) {
      const std::string name = j.get<std::string>();
      // An empty name skips the lookup and fails, whatever LayerFromName would return for it.
      int layer = name.empty() ? -1 : engine_.LayerFromName(name);
      if (layer < 0) return Fail(at, "no layer named \"" + name + "\" in the game's layers");
      node.layer = layer;
      return true;
    }
    // True for 3 but not for 3.0, which the parser stores as a float and which ends in the last
    // error below.
    if (j.is_number_integer()) {
      // Read wide and range-checked before narrowing: 4294967296 cast straight to a 32-bit int
      // would become layer 0.
      long long n = j.get<long long>();
      if (n < 0 || n >= kMaxLayers)
        return Fail(at, "a layer number lies in 0.." + std::to_string(kMaxLayers - 1) + ", got " + detail::Excerpt(j));
      node.layer = static_cast<int>(n);
      return true;
    }
    return Fail(at, "expected a layer name or number, got " + detail::Excerpt(j));
  }

  // Creates the component with only its enabled state set. Its other fields wait for ApplyFields,
  // since a reference may name a node that has not been read yet.
  bool ReadComponent(SceneNode& node, const json& jc, const std::string& at) {
    if (!jc.is_object()) return Fail(at, "expected a component object { \"type\": ... }, got " + detail::Excerpt(jc));
    if (!jc.contains("type") || !jc["type"].is_string()) return Fail(Key(at, "type"), "a component needs a type");
    const std::string typeName = jc["type"].get<std::string>();
    const TypeInfo* type = TypeRegistry::Find(typeName);
    if (!type) return Fail(Key(at, "type"), "unknown component type \"" + detail::Excerpt(typeName) + "\"");
    // The registry also holds types without a factory, which cannot be created from a file.
    if (!type->factory) return Fail(Key(at, "type"), "\"" + typeName + "\" is not a component type");
    bool enabled = true;
    if (jc.contains("enabled")) {
      if (!jc["enabled"].is_boolean())
        return Fail(Key(at, "enabled"), "expected true or false, got " + detail::Excerpt(jc["enabled"]));
      enabled = jc["enabled"].get<bool>();
    }
    // Unknown fields are reported now, before any reference is looked at.
    for (auto it = jc.begin(); it != jc.end(); ++it) {
      // These two keys are handled here and skipped again in ApplyFields, so a registered field of
      // either name could not be set from a file.
      if (it.key() == "type" || it.key() == "enabled") continue;
      if (!type->FindField(it.key())) return Fail(Key(at, detail::Excerpt(it.key())), "unknown field of " + typeName);
    }
    std::unique_ptr<Component> c = type->factory();
    // Set before the component joins the node, so AddComponent already receives it in its final
    // enabled state.
    c->SetEnabled(enabled);
    Component* raw = node.AddComponent(std::move(c));
    pending_.push_back({raw, &jc, at});
    return true;
  }

  bool ApplyFields(const PendingComponent& p, RefResolver& refs) {
    const TypeInfo& type = p.component->GetType();
    for (auto it = p.source->begin(); it != p.source->end(); ++it) {
      if (it.key() == "type" || it.key() == "enabled") continue;
      // Not checked for null because ReadComponent has refused unknown names. That holds as long
      // as GetType returns the type whose factory made the component.
      const FieldInfo* f = type.FindField(it.key());
      DecodeError err;
      if (!f->codec->FromJson(f->address(static_cast<Object*>(p.component)), it.value(), refs, err))
        return Fail(Key(p.path, it.key()) + err.path, err.reason);
    }
    return true;
  }

  Engine& engine_;
  std::string label_;
  std::string error_;
  std::vector<PendingComponent> pending_;
};

}  // namespace

namespace {

// Reads a document only to find where it fails: the library's error for a number beyond a double
// ("number overflow parsing") carries no position of its own, though its reader knows it.
class ErrorLocator final : public nlohmann::json_sax<json> {
 public:
  // Byte offset of the failure; stays 0 unless parse_error is called.
  std::size_t position = 0;
  // Returning true tells the parser to go on, so the value callbacks discard what they get and
  // only parse_error stops the run.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception&) override {
    position = at;
    return false;
  }
};

// "line L, column C" of a byte offset, counted as the library counts them.
std::string LineAndColumn(std::string_view text, std::size_t position) {
  std::size_t line = 1, column = 0;
  for (std::size_t i = 0; i < position && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

bool ParseJsonText(std::string_view text, const std::string& fileLabel, json& out, std::string& error) {
  try {
    // A throw leaves out untouched, as the assignment happens only after a complete parse.
    out = json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    std::string what = e.what();
    // Drop the library's "[json.exception.parse_error.101] " prefix: the rest says where and why.
    if (!what.empty() && what.front() == '[') {
      std::size_t close = what.find("] ");
      if (close != std::string::npos) what = what.substr(close + 2);
    }
    // A message that already starts with its position is kept. Otherwise, as for the text 1e999,
    // whose message begins "number overflow parsing", the position is found by a second parse and
    // put in front, at a cost paid only on failure.
    if (what.rfind("parse error at", 0) != 0) {
      ErrorLocator locator;
      json::sax_parse(text.begin(), text.end(), &locator);
      what = "parse error at " + LineAndColumn(text, locator.position) + ": " + detail::Excerpt(what);
    }
    error = fileLabel + ": " + what;
    return false;
  }
  return true;
}

bool CheckDocumentLimits(const json& doc, std::string& error) { return CheckLimits(doc, "", 0, error); }

bool BuildSceneTrees(Engine& engine, const json& doc, const std::string& fileLabel,
                     std::vector<std::unique_ptr<SceneNode>>& roots, std::string& error) {
  // Cleared first so that a failure at either stage leaves it empty, since Read does not touch it
  // when it fails.
  roots.clear();
  std::string reason;
  if (!CheckDocumentLimits(doc, reason)) {
    // The limit check knows only the JSON path, so the file label is added here; the reader's
    // errors already carry it.
    error = fileLabel + ": " + reason;
    return false;
  }
  SceneReader reader(engine, fileLabel);
  if (!reader.Read(doc, roots)) {
    error = reader.error();
    return false;
  }
  return true;
}

bool LoadSceneDocument(Engine& engine, const json& doc, const std::string& fileLabel, std::string& error) {
  std::vector<std::unique_ptr<SceneNode>> roots;
  if (!BuildSceneTrees(engine, doc, fileLabel, roots, error)) return false;
  // Reached only with complete trees; on failure the local roots are destroyed and the live scene
  // is not touched.
  engine.AttachRoots(std::move(roots));
  return true;
}

}  // namespace campus
