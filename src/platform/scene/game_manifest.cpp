/*
 * Checks a game manifest field by field, keeps the result in a GameManifest and later applies it
 * to the engine. ParseGameManifest comes first and stops at the first problem, with an error that
 * carries the JSON path. Assets pass through the same readers twice: BuildAssets gets a null
 * registry during parsing, which only checks, and the engine's registry in ApplyManifest, which
 * creates them. Each reader therefore finishes its checks before it touches the registry. Objects
 * with a fixed set of keys refuse others, so a misspelt setting fails instead of being dropped.
 */
#include <algorithm>
#include "platform/scene/game_manifest.h"

#include <map>

#include <cmath>
#include <set>

#include "platform/engine/engine.h"

namespace campus {

namespace {

constexpr const char* kGameFormat = "campus-game/1";

/// Fails with "PATH: reason"; every check below returns through it.
bool Fail(std::string& error, const std::string& path, const std::string& reason) {
  error = path.empty() ? reason : path + ": " + reason;
  return false;
}

// Refuses the first key of obj that is not in the allowed list. Missing keys are not its concern;
// callers test those with contains. obj must already be known to be an object, because key()
// throws on an array's iterator.
bool CheckKeys(const json& obj, const std::string& path, std::initializer_list<const char*> allowed,
               std::string& error) {
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    bool known = false;
    for (const char* k : allowed) known = known || it.key() == k;
    if (!known) return Fail(error, path.empty() ? detail::Excerpt(it.key()) : path + "." + detail::Excerpt(it.key()), "unknown key");
  }
  return true;
}

bool ReadNumber(const json& j, const std::string& path, float& out, std::string& error) {
  if (!j.is_number()) return Fail(error, path, "expected a number, got " + detail::Excerpt(j));
  double d = j.get<double>();
  // The bound sits just under the largest float, about 3.4e38, so the narrowing cast below cannot
  // overflow. A value such as 1e39 fits a double and is refused here.
  if (!std::isfinite(d) || std::fabs(d) > 3.0e38) return Fail(error, path, "number out of range: " + detail::Excerpt(j));
  out = static_cast<float>(d);
  return true;
}

bool ReadSound(const std::string& name, const json& j, const std::string& path, AssetRegistry* into,
               std::string& error) {
  if (!j.is_object()) return Fail(error, path, "expected an object { \"length\": seconds }, got " + detail::Excerpt(j));
  if (!CheckKeys(j, path, {"length"}, error)) return false;
  float length = 0;
  if (j.contains("length")) {
    if (!ReadNumber(j["length"], path + ".length", length, error)) return false;
    if (length < 0) return Fail(error, path + ".length", "a length cannot be negative");
  }
  if (into) into->Add<SoundClip>(name)->length = length;
  return true;
}

bool ReadSprite(const std::string& name, const json& j, const std::string& path, AssetRegistry* into,
                std::string& error) {
  if (!j.is_object()) return Fail(error, path, "expected an object { \"size\": [w, h] }, got " + detail::Excerpt(j));
  if (!CheckKeys(j, path, {"size", "pixelsPerUnit"}, error)) return false;
  glm::vec2 size{0.f};
  if (j.contains("size")) {
    const json& s = j["size"];
    // The exact count is tested before indexing, so s[0] and s[1] exist below. [64, 32] gives
    // size.x 64 and size.y 32; a third entry is refused.
    if (!s.is_array() || s.size() != 2) return Fail(error, path + ".size", "expected [width, height], got " + detail::Excerpt(s));
    if (!ReadNumber(s[0], path + ".size[0]", size.x, error) || !ReadNumber(s[1], path + ".size[1]", size.y, error))
      return false;
    if (size.x < 0 || size.y < 0) return Fail(error, path + ".size", "a size cannot be negative");
  }
  float pixelsPerUnit = 100;
  if (j.contains("pixelsPerUnit")) {
    if (!ReadNumber(j["pixelsPerUnit"], path + ".pixelsPerUnit", pixelsPerUnit, error)) return false;
    // Zero is refused here, though a size may be zero: 0 and -1 both fail, 0.01 passes. An absent
    // key keeps 100.
    if (!(pixelsPerUnit > 0)) return Fail(error, path + ".pixelsPerUnit", "must be above 0");
  }
  if (into) {
    SpriteAsset* sprite = into->Add<SpriteAsset>(name);
    sprite->size = size;
    sprite->pixelsPerUnit = pixelsPerUnit;
  }
  return true;
}

bool ReadMaterial(const std::string& name, const json& j, const std::string& path, AssetRegistry* into,
                  std::string& error) {
  if (!j.is_object()) return Fail(error, path, "expected an object { \"color\": \"#RRGGBBAA\" }, got " + detail::Excerpt(j));
  if (!CheckKeys(j, path, {"color"}, error)) return false;
  Color color;
  if (j.contains("color")) {
    // The decoder takes a resolver for values that refer to objects. A color refers to none, so
    // this stub answers nullptr to both kinds of lookup.
    struct NoRefs final : RefResolver {
      Object* ResolvePath(const std::string&, std::string&) override { return nullptr; }
      Object* ResolveAsset(const std::string&, std::string&) override { return nullptr; }
    } noRefs;
    DecodeError err;
    if (!Codec<Color>::Decode(color, j["color"], noRefs, err)) return Fail(error, path + ".color", err.reason);
  }
  if (into) into->Add<Material>(name)->color = color;
  return true;
}

bool ReadMixer(const std::string& name, const json& j, const std::string& path, AssetRegistry* into,
               std::string& error) {
  if (!j.is_object())
    return Fail(error, path, "expected an object of exposed parameters { \"NAME\": value }, got " + detail::Excerpt(j));
  // Parameter names are free, so there is no CheckKeys call and each non-empty key is taken.
  // Values may be negative: { "Music": -10 } gives params["Music"] = -10. The map is local, so a
  // bad later value discards the earlier ones too.
  std::map<std::string, float> params;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key().empty()) return Fail(error, path, "a parameter needs a name");
    if (!ReadNumber(it.value(), path + "." + it.key(), params[it.key()], error)) return false;
  }
  if (into) into->Add<SoundMixer>(name)->parameters = std::move(params);
  return true;
}

// "events": [ { "time": 0.5, "function": "Fire" } ], times normalized to one play.
bool ReadStateEvents(const json& es, const std::string& at, AnimatorController::State& state, std::string& error) {
  if (!es.is_array()) return Fail(error, at, "expected an array of events, got " + detail::Excerpt(es));
  for (std::size_t i = 0; i < es.size(); ++i) {
    const std::string eat = at + "[" + std::to_string(i) + "]";
    const json& e = es[i];
    if (!e.is_object()) return Fail(error, eat, "expected an object { \"time\", \"function\" }, got " + detail::Excerpt(e));
    if (!CheckKeys(e, eat, {"time", "function"}, error)) return false;
    AnimatorController::Event event;
    if (e.contains("time") && !ReadNumber(e["time"], eat + ".time", event.time, error)) return false;
    // Tested even when the key is absent, in which case the default of Event is compared. Both
    // ends are allowed: 0 and 1 pass, 1.2 fails.
    if (event.time < 0 || event.time > 1) return Fail(error, eat + ".time", "a time lies between 0 and 1");
    // The order of the conditions matters: operator[] on a const json object must not be given a
    // missing key, and get<std::string> throws on a value that is not text. The similar tests for
    // "to", "when" and "name" rely on the same order.
    if (!e.contains("function") || !e["function"].is_string() || e["function"].get<std::string>().empty())
      return Fail(error, eat + ".function", "an event needs the name of the operation it calls");
    event.function = e["function"].get<std::string>();
    state.events.push_back(std::move(event));
  }
  return true;
}

// "transitions": [ { "to": "shoot", "when": "firing", "is": true } ].
bool ReadStateTransitions(const json& ts, const std::string& at, AnimatorController::State& state,
                          std::string& error) {
  if (!ts.is_array()) return Fail(error, at, "expected an array of transitions, got " + detail::Excerpt(ts));
  for (std::size_t i = 0; i < ts.size(); ++i) {
    const std::string tat = at + "[" + std::to_string(i) + "]";
    const json& t = ts[i];
    if (!t.is_object()) return Fail(error, tat, "expected an object { \"to\", \"when\", \"is\" }, got " + detail::Excerpt(t));
    if (!CheckKeys(t, tat, {"to", "when", "is"}, error)) return false;
    AnimatorController::Transition tr;
    // Only the presence and type of the target are tested here. It may name a state further down
    // the list that has not been read yet, so ReadAnimator matches the names once the layer is
    // complete.
    if (!t.contains("to") || !t["to"].is_string()) return Fail(error, tat + ".to", "a transition needs a target state");
    if (!t.contains("when") || !t["when"].is_string())
      return Fail(error, tat + ".when", "a transition needs the bool parameter it waits for");
    tr.to = t["to"].get<std::string>();
    tr.parameter = t["when"].get<std::string>();
    if (t.contains("is")) {
      if (!t["is"].is_boolean()) return Fail(error, tat + ".is", "expected true or false, got " + detail::Excerpt(t["is"]));
      tr.value = t["is"].get<bool>();
    }
    state.transitions.push_back(std::move(tr));
  }
  return true;
}

bool ReadAnimator(const std::string& name, const json& j, const std::string& path, AssetRegistry* into,
                  std::string& error) {
  if (!j.is_object())
    return Fail(error, path, "expected an object { \"parameters\": {...}, \"layers\": [...] }, got " + detail::Excerpt(j));
  if (!CheckKeys(j, path, {"parameters", "layers"}, error)) return false;
  // Filled aside and moved into the registry at the end, so an error deep inside a layer leaves no
  // partial controller behind.
  AnimatorController built;
  if (j.contains("parameters")) {
    const json& ps = j["parameters"];
    const std::string at = path + ".parameters";
    if (!ps.is_object()) return Fail(error, at, "expected an object { \"NAME\": \"trigger\" }, got " + detail::Excerpt(ps));
    for (auto it = ps.begin(); it != ps.end(); ++it) {
      const std::string pat = at + "." + it.key();
      // A value that is not text becomes "", which matches none of the names below and ends in the
      // same error as an unknown kind. Since that branch returns, type is set whenever it is used.
      const std::string kind = it.value().is_string() ? it.value().get<std::string>() : "";
      AnimatorController::ParamType type;
      if (kind == "trigger") type = AnimatorController::ParamType::Trigger;
      else if (kind == "bool") type = AnimatorController::ParamType::Bool;
      else if (kind == "int") type = AnimatorController::ParamType::Int;
      else if (kind == "float") type = AnimatorController::ParamType::Float;
      else return Fail(error, pat, "expected \"trigger\", \"bool\", \"int\" or \"float\", got " + detail::Excerpt(it.value()));
      built.parameters.emplace_back(it.key(), type);
    }
  }
  if (j.contains("layers")) {
    const json& ls = j["layers"];
    const std::string at = path + ".layers";
    if (!ls.is_array()) return Fail(error, at, "expected an array of layers, got " + detail::Excerpt(ls));
    for (std::size_t li = 0; li < ls.size(); ++li) {
      const std::string lat = at + "[" + std::to_string(li) + "]";
      const json& l = ls[li];
      if (!l.is_object()) return Fail(error, lat, "expected an object { \"states\": [...] }, got " + detail::Excerpt(l));
      if (!CheckKeys(l, lat, {"states"}, error)) return false;
      // A layer without "states" is still appended, empty, so later layers keep the index they
      // have in the document.
      AnimatorController::Layer layer;
      if (l.contains("states")) {
        const json& ss = l["states"];
        if (!ss.is_array()) return Fail(error, lat + ".states", "expected an array of states, got " + detail::Excerpt(ss));
        for (std::size_t si = 0; si < ss.size(); ++si) {
          const std::string sat = lat + ".states[" + std::to_string(si) + "]";
          const json& s = ss[si];
          if (!s.is_object())
            return Fail(error, sat, "expected an object { \"name\", \"length\", \"loop\" }, got " + detail::Excerpt(s));
          if (!CheckKeys(s, sat, {"name", "length", "loop", "events", "transitions"}, error)) return false;
          AnimatorController::State state;
          if (!s.contains("name") || !s["name"].is_string() || s["name"].get<std::string>().empty())
            return Fail(error, sat + ".name", "a state needs a name");
          state.name = s["name"].get<std::string>();
          if (s.contains("length")) {
            if (!ReadNumber(s["length"], sat + ".length", state.length, error)) return false;
            if (state.length < 0) return Fail(error, sat + ".length", "a length cannot be negative");
          }
          if (s.contains("loop")) {
            if (!s["loop"].is_boolean()) return Fail(error, sat + ".loop", "expected true or false, got " + detail::Excerpt(s["loop"]));
            state.loop = s["loop"].get<bool>();
          }
          if (s.contains("events") && !ReadStateEvents(s["events"], sat + ".events", state, error)) return false;
          if (s.contains("transitions") && !ReadStateTransitions(s["transitions"], sat + ".transitions", state, error))
            return false;
          layer.states.push_back(std::move(state));
        }
      }
      // Runs after the whole layer is read, so a transition can point forward, backward or to its
      // own state. With states idle and shoot, a target "shoot" on states[0] passes, while
      // "reload" fails at states[0].transitions[0].to. Only this layer is searched: a state of
      // that name on another layer does not count.
      for (std::size_t si = 0; si < layer.states.size(); ++si)
        for (std::size_t ti = 0; ti < layer.states[si].transitions.size(); ++ti) {
          const std::string& to = layer.states[si].transitions[ti].to;
          const bool known = std::any_of(layer.states.begin(), layer.states.end(),
                                         [&](const AnimatorController::State& st) { return st.name == to; });
          if (!known)
            return Fail(error,
                        lat + ".states[" + std::to_string(si) + "].transitions[" + std::to_string(ti) + "].to",
                        "no state \"" + to + "\" on this layer");
        }
      built.layers.push_back(std::move(layer));
    }
  }
  if (into) {
    AnimatorController* a = into->Add<AnimatorController>(name);
    a->parameters = std::move(built.parameters);
    a->layers = std::move(built.layers);
  }
  return true;
}

}  // namespace

// Hands each entry to the reader of its kind and stops at the first failure. With a registry,
// entries before the failing one have already been added, so a pass with null has to come first if
// nothing may be left half registered.
bool BuildAssets(const json& assets, AssetRegistry* into, std::string& error) {
  if (!assets.is_object()) return Fail(error, "assets", "expected an object of asset kinds, got " + detail::Excerpt(assets));
  using Reader = bool (*)(const std::string&, const json&, const std::string&, AssetRegistry*, std::string&);
  // The readers share one signature so that this table can pick them by key. A new kind needs a
  // row here, and the names listed in the unknown-kind message below have to be kept in step.
  static const std::pair<const char*, Reader> kinds[] = {
      {"sounds", &ReadSound},     {"sprites", &ReadSprite},      {"materials", &ReadMaterial},
      {"mixers", &ReadMixer},     {"animators", &ReadAnimator},
  };
  for (auto it = assets.begin(); it != assets.end(); ++it) {
    Reader reader = nullptr;
    for (auto& [k, r] : kinds)
      if (it.key() == k) reader = r;
    const std::string at = "assets." + detail::Excerpt(it.key());
    if (!reader) return Fail(error, at, "unknown asset kind (sounds, sprites, materials, mixers, animators)");
    if (!it.value().is_object()) return Fail(error, at, "expected an object of named assets, got " + detail::Excerpt(it.value()));
    for (auto a = it.value().begin(); a != it.value().end(); ++a) {
      if (a.key().empty()) return Fail(error, at, "an asset needs a name");
      if (!reader(a.key(), a.value(), at + "." + a.key(), into, error)) return false;
    }
  }
  return true;
}

namespace {

/// The "deployment" object: texts, with the servers of "configServers" flattened under their
/// own names. `reason` starts with the JSON path below "deployment".
bool ParseDeployment(const json& d, std::map<std::string, std::string>& out, std::string& reason) {
  // The comma operator assigns reason and then yields false, so one return statement does both.
  // The text begins with ":" here because the deployment object itself is wrong; further down it
  // begins with "." and a key.
  if (!d.is_object()) return reason = ": expected an object, got " + detail::Excerpt(d), false;
  for (auto& [key, value] : d.items()) {
    // Handled before the text settings because its value is an object. { "configServers": {
    // "Main": "x" } } yields out["Main"] = "x" and no "configServers" entry.
    if (key == "configServers") {
      if (!value.is_object()) return reason = ".configServers: expected an object of server addresses", false;
      for (auto& [name, url] : value.items()) {
        if (!url.is_string()) return reason = ".configServers." + detail::Excerpt(name) + ": expected a text, got " + detail::Excerpt(url), false;
        out[name] = url.get<std::string>();
      }
      continue;
    }
    if (key != "storeBaseURL" && key != "connectivityProbeURL" && key != "services")
      return reason = "." + detail::Excerpt(key) + ": unknown key (configServers, storeBaseURL, connectivityProbeURL, services)", false;
    if (!value.is_string()) return reason = "." + key + ": expected a text, got " + detail::Excerpt(value), false;
    std::string text = value.get<std::string>();
    if (key == "services") {
      std::filesystem::path fp(text);
      bool inside = !fp.is_absolute() && !text.empty();
      // Compares whole path components, so "data..old" passes while "a/../b" is refused, even
      // though it would resolve to a place inside the folder.
      for (auto& part : fp) inside = inside && part != "..";
      if (!inside) return reason = ".services: a folder inside the game folder, got " + detail::Excerpt(json(text)), false;
    }
    out[key] = std::move(text);
  }
  return true;
}

}  // namespace

bool ParseGameManifest(const json& doc, const std::string& fileLabel, GameManifest& out, std::string& error) {
  std::string reason;
  // For problems found directly in this function: fail("scenes[2]", why) gives "game.json:
  // scenes[2]: " and the reason. Helpers that already put a path into reason get only the file
  // label in front, otherwise the path would appear twice.
  auto fail = [&](const std::string& path, const std::string& why) {
    Fail(error, path, why);
    error = fileLabel + ": " + error;
    return false;
  };
  if (!doc.is_object()) return fail("", "expected a manifest object, got " + detail::Excerpt(doc));
  if (!CheckKeys(doc, "", {"format", "packageIdentifier", "version", "scenes", "layers", "assets", "deployment"}, reason)) {
    error = fileLabel + ": " + reason;
    return false;
  }
  if (!doc.contains("format") || doc["format"] != kGameFormat)
    return fail("format", std::string("expected \"") + kGameFormat + "\", got " +
                              (doc.contains("format") ? detail::Excerpt(doc["format"]) : "nothing"));
  // out is assigned only after the last check, so a failed parse leaves the caller's manifest
  // unchanged.
  GameManifest m;
  for (const char* key : {"packageIdentifier", "version"}) {
    if (!doc.contains(key)) continue;
    if (!doc[key].is_string()) return fail(key, "expected a text, got " + detail::Excerpt(doc[key]));
    (std::string(key) == "version" ? m.version : m.packageIdentifier) = doc[key].get<std::string>();
  }
  if (!doc.contains("scenes") || !doc["scenes"].is_array() || doc["scenes"].empty())
    return fail("scenes", "expected a non-empty array of scene files (build index 0 first)");
  const json& scenes = doc["scenes"];
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const std::string at = "scenes[" + std::to_string(i) + "]";
    if (!scenes[i].is_string() || scenes[i].get<std::string>().empty())
      return fail(at, "expected a scene file path, got " + detail::Excerpt(scenes[i]));
    std::string p = scenes[i].get<std::string>();
    std::filesystem::path fp(p);
    if (fp.is_absolute()) return fail(at, "a scene file path is relative to the game folder, got \"" + p + "\"");
    // Judges the text alone, without looking at the disk; Game::Open tests that the files exist.
    // "scenes/../a.json" is refused, "scenes/a..b.json" passes.
    for (auto& part : fp)
      if (part == "..") return fail(at, "a scene file must lie inside the game folder, got \"" + p + "\"");
    m.scenes.push_back(std::move(p));
  }
  if (doc.contains("layers")) {
    const json& ls = doc["layers"];
    if (!ls.is_array()) return fail("layers", "expected an array of layer names, got " + detail::Excerpt(ls));
    if (ls.size() > static_cast<std::size_t>(kMaxLayers))
      return fail("layers", "at most " + std::to_string(kMaxLayers) + " layers, got " + std::to_string(ls.size()));
    std::set<std::string> seen;
    for (std::size_t i = 0; i < ls.size(); ++i) {
      const std::string at = "layers[" + std::to_string(i) + "]";
      if (!ls[i].is_string()) return fail(at, "expected a layer name (or \"\"), got " + detail::Excerpt(ls[i]));
      std::string name = ls[i].get<std::string>();
      // Unnamed layers skip the duplicate test, so "" may repeat, and they are stored like the
      // others because dropping one would shift the numbers after it. ["Ground", "", "", "Water"]
      // is accepted and keeps Water at layer number 3.
      if (!name.empty() && !seen.insert(name).second) return fail(at, "layer \"" + name + "\" is declared twice");
      m.layers.push_back(std::move(name));
    }
  }
  if (doc.contains("assets")) {
    if (!BuildAssets(doc["assets"], nullptr, reason)) {
      error = fileLabel + ": " + reason;
      return false;
    }
    m.assets = doc["assets"];
  }
  if (doc.contains("deployment") && !ParseDeployment(doc["deployment"], m.deployment, reason)) {
    // No separator is added because reason brings its own: ".services: ..." becomes "game.json:
    // deployment.services: ...".
    error = fileLabel + ": deployment" + reason;
    return false;
  }
  out = std::move(m);
  return true;
}

// Expects a manifest filled by ParseGameManifest. A default GameManifest works as well, since its
// assets are an empty object.
void ApplyManifest(const GameManifest& manifest, Engine& engine) {
  std::string ignored;  // the assets were checked when the manifest was parsed
  BuildAssets(manifest.assets, &engine.assets, ignored);
  // Layer names and, below, the deployment settings are replaced outright, so a manifest without
  // them leaves the engine with empty ones. The two identity fields are written only when given.
  engine.layerNames = manifest.layers;
  if (!manifest.packageIdentifier.empty()) engine.device.packageIdentifier = manifest.packageIdentifier;
  if (!manifest.version.empty()) engine.device.version = manifest.version;
  engine.deployment = manifest.deployment;
}

}  // namespace campus
