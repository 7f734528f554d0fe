#include "app/lib/web_state.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "app/lib/arena_view.h"
#include "app/lib/game_readings.h"
#include "app/lib/player_lookup.h"
#include "app/lib/screen.h"
#include "game/player/factions.h"
#include "game/world/interactables.h"
#include "game/rounds/arena_rules.h"
#include "game/rounds/enemies.h"
#include "game/rounds/environment.h"
#include "game/rounds/projectiles.h"
#include "game/rounds/round_manager.h"
#include "game/rounds/round_markers.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"
#include "platform/packages/ai.h"
#include "platform/packages/character_base.h"
#include "platform/packages/third_person.h"
#include "platform/packages/vehicle.h"
#include "platform/physics/colliders.h"
#include "platform/physics/rigidbody.h"
#include "platform/world/nav_surface.h"
#include "platform/world/navigation.h"
#include "platform/world/rendering.h"

namespace campus::app {

using nlohmann::json;
using namespace campus::rounds;

namespace {

/// Metres to the centimetre: enough for a picture, and short in the stream.
double Cm(float v) { return std::isfinite(v) ? std::round(static_cast<double>(v) * 100.0) / 100.0 : 0.0; }

/// Which two world axes are the ground: x and z in the open world, x and y on the wave kit's floor.
/// A point on the ground, east and north, to the centimetre.
struct Ground {
  double u = 0, v = 0;
};

struct Plane {
  bool xy = false;
  Ground Pt(const glm::vec3& p) const { return {Cm(p.x), Cm(xy ? p.y : p.z)}; }
  json At(const glm::vec3& p) const {
    const Ground g = Pt(p);
    return json::array({g.u, g.v});
  }
  /// The heading of a direction on the ground, radians clockwise from north.
  double Heading(const glm::vec3& d) const {
    const float north = xy ? d.y : d.z;
    return Cm(std::atan2(d.x, north));
  }
};

Plane PlaneOf(Engine& e) { return Plane{IsArena(e)}; }

std::string Hex(const Color& c) {
  auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
  return buf;
}

/// JSON text written straight into a reused buffer (the stream's every frame, without building a
/// document first). Values are written as nlohmann's dump writes them (a float always with a
/// fraction or exponent, a float that is not finite as null), and callers give an object's keys
/// in sorted order, so the text is the same a document would dump.
class JsonText {
 public:
  explicit JsonText(std::string& out) : out_(out) {}
  JsonText& Open(char bracket) {
    Comma();
    out_ += bracket;
    first_ = true;
    return *this;
  }
  JsonText& Close(char bracket) {
    out_ += bracket;
    first_ = false;
    return *this;
  }
  JsonText& Key(std::string_view key) {
    Comma();
    Quote(key);
    out_ += ':';
    first_ = true;  // the value that follows takes no comma
    return *this;
  }
  JsonText& Str(std::string_view text) {
    Comma();
    Quote(text);
    return *this;
  }
  /// Text that is JSON already.
  JsonText& Raw(std::string_view text) {
    Comma();
    out_ += text;
    return *this;
  }
  template <typename T>
  JsonText& Num(T v) {
    Comma();
    if constexpr (std::is_same_v<T, bool>) {
      out_ += v ? "true" : "false";
    } else if constexpr (std::is_floating_point_v<T>) {
      const double d = static_cast<double>(v);
      if (!std::isfinite(d)) {
        out_ += "null";
        return *this;
      }
      char buf[32];
      const auto end = std::to_chars(buf, buf + sizeof buf, d).ptr;
      const std::string_view text(buf, static_cast<std::size_t>(end - buf));
      out_ += text;
      if (text.find_first_of(".e") == std::string_view::npos) out_ += ".0";
    } else {
      char buf[24];
      out_.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    }
    return *this;
  }
  /// A point on the ground as [east, north].
  JsonText& Point(double u, double v) { return Open('[').Num(u).Num(v).Close(']'); }
  /// "x" and "z" of a point on the ground, as an object's keys.
  JsonText& XZ(double u, double v) { return Key("x").Num(u).Key("z").Num(v); }

 private:
  void Comma() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  void Quote(std::string_view text) {
    out_ += '"';
    for (const char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
          if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out_ += buf;
          } else {
            out_ += ch;
          }
      }
    }
    out_ += '"';
  }
  std::string& out_;
  bool first_ = true;
};

/// A door, lever, trap or seat of the world, and where its state is read.
struct Thing {
  const char* kind;
  Ref<SceneNode> node;
  Ref<Component> by;  // the component that works it
};

/// Every door (moved by a lever or opening by itself), lever, spike trap and seat of the scene.
std::vector<Thing> FindThings(Engine& e) {
  std::vector<Thing> out;
  for (pulley_trigger* lever : e.FindObjectsOfType<pulley_trigger>(true)) {
    out.push_back({"lever", Ref<SceneNode>(lever->node()), Ref<Component>(lever)});
    if (lever->door) out.push_back({"door", lever->door, Ref<Component>(lever)});
  }
  for (doorOpen* d : e.FindObjectsOfType<doorOpen>(true))
    out.push_back({"door", d->door ? d->door : Ref<SceneNode>(d->node()), Ref<Component>(d)});
  for (zSpikes* t : e.FindObjectsOfType<zSpikes>(true)) out.push_back({"trap", Ref<SceneNode>(t->node()), Ref<Component>(t)});
  // A seat: a node with an approach volume (a trigger named as the seating player expects).
  std::vector<const SceneNode*> stack;
  for (const auto& r : e.roots()) stack.push_back(r.get());
  while (!stack.empty()) {
    const SceneNode* n = stack.back();
    stack.pop_back();
    for (const auto& ch : n->children()) {
      stack.push_back(ch.get());
      const Collider* c = ch->GetComponent<Collider>();
      if (c && c->isTrigger && SitOnScript::IsApproach(ch->name) && !n->GetComponent<CharacterBase>()) {
        out.push_back({"seat", Ref<SceneNode>(const_cast<SceneNode*>(n)), Ref<Component>()});
      }
    }
  }
  // One entry per seat, however many sides it is approached from.
  std::set<std::uint64_t> seen;
  std::erase_if(out, [&](const Thing& t) { return std::string_view(t.kind) == "seat" && !seen.insert(t.node.RawId()).second; });
  return out;
}

/// Whether a door is open, a trap raised: "open", "closed", "raised", "down", or empty.
std::string ThingState(const Thing& t, const SceneNode& n) {
  const float y = n.localPosition().y;
  if (const auto* lever = dynamic_cast<const pulley_trigger*>(t.by.Get()); lever && std::string_view(t.kind) == "door")
    return std::fabs(y - lever->doorYDOWN) > 1.f ? "open" : "closed";
  if (const auto* d = dynamic_cast<const doorOpen*>(t.by.Get()))
    return std::fabs(y - d->doorYUP) < 0.5f && std::fabs(d->doorYUP) > 0.5f ? "open" : "closed";
  if (const auto* spikes = dynamic_cast<const zSpikes*>(t.by.Get()))
    return std::fabs(y - spikes->yUP) < std::fabs(y - spikes->yDOWN) ? "raised" : "down";
  return {};
}

bool MovesOrLives(const SceneNode& n, const std::set<const SceneNode*>& drawnApart) {
  for (const SceneNode* p = &n; p; p = p->parent())
    if (p->GetComponent<Rigidbody>() || p->GetComponent<CharacterBase>() || drawnApart.count(p)) return true;
  return false;
}

/// A collider as a shape on the ground: an outline of points, or a circle.
json Shape(const Collider& c, const Plane& plane) {
  const SceneNode& n = *c.node();
  json s = json::object();
  s["n"] = n.name;
  if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    const glm::vec3 h = box->size * 0.5f;
    json pts = json::array();
    // The box's footprint: its four corners on the ground, in order round the outline.
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& k : corners) {
      const glm::vec3 local = plane.xy ? glm::vec3(k[0] * h.x, k[1] * h.y, 0) : glm::vec3(k[0] * h.x, 0, k[1] * h.z);
      pts.push_back(plane.At(n.TransformPoint(box->center + local)));
    }
    s["pts"] = std::move(pts);
  } else if (const auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
    const glm::vec3 h = mesh->size * 0.5f;
    json pts = json::array();
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& k : corners)
      pts.push_back(plane.At(n.TransformPoint(mesh->center + glm::vec3(k[0] * h.x, 0, k[1] * h.z))));
    s["pts"] = std::move(pts);
  } else {
    float radius = 0.5f;
    if (const auto* sphere = dynamic_cast<const SphereCollider*>(&c)) radius = sphere->radius;
    if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) radius = capsule->radius;
    const glm::vec3 scale = n.lossyScale();
    const float largest = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    const Ground at = plane.Pt(n.TransformPoint(c.center));
    s["x"] = at.u;
    s["z"] = at.v;
    s["r"] = Cm(radius * largest);
  }
  return s;
}

void CollectColliders(const SceneNode& n, const Plane& plane, const std::set<const SceneNode*>& drawnApart, json& solids,
                      json& triggers) {
  if (!n.activeInHierarchy()) return;
  for (const Collider* c : n.GetComponents<Collider>()) {
    if (!c->enabled() || MovesOrLives(n, drawnApart)) continue;
    (c->isTrigger ? triggers : solids).push_back(Shape(*c, plane));
  }
  for (const auto& child : n.children()) CollectColliders(*child, plane, drawnApart, solids, triggers);
}

/// The wave kit's floor: every tile with its column and row, banded or inner.
json ArenaFloor(Engine& e, const Plane& plane) {
  const TurretBuilder* builder = e.FindObjectOfType<TurretBuilder>();
  const Environment* env = builder ? builder->Level.Get() : nullptr;
  if (!env) return nullptr;
  json tiles = json::array();
  float width = 1, height = 1;
  auto add = [&](const std::vector<Ref<NodeTransform>>& list, int kind) {
    for (const Ref<NodeTransform>& t : list) {
      if (!t) continue;
      const auto [c, r] = builder->CellOf(t->position());
      const Ground at = plane.Pt(t->position());
      tiles.push_back(json::array({at.u, at.v, c, r, kind}));
      if (const auto* sprite = t->GetComponent<SpriteRenderer>(); sprite && sprite->sprite) {
        const glm::vec2 b = sprite->sprite->bounds();
        if (b.x > 0 && b.y > 0) width = b.x, height = b.y;
      }
    }
  };
  add(env->EnemySpawnTiles(), 0);
  add(env->ObjectSpawnTiles(), 1);
  return json{{"tiles", std::move(tiles)}, {"tw", Cm(width)}, {"th", Cm(height)}};
}

void Grow(double (&bounds)[4], double u, double v) {
  bounds[0] = std::min(bounds[0], u);
  bounds[1] = std::min(bounds[1], v);
  bounds[2] = std::max(bounds[2], u);
  bounds[3] = std::max(bounds[3], v);
}

/// The character's state as the page colours it.
std::string CharacterState(const CharacterBase& c, const SceneNode* player) {
  if (c.isDead) return "down";
  if (const auto* ai = dynamic_cast<const AIController*>(&c)) {
    const SceneNode* target = ai->currentTarget.Get();
    if (target && target == player) return "attacking";
    if (ai->agressiveAtFirstSight || (player && ai->provokedBy.Get() == player)) return "hostile";
    if (target) return "chasing";
  }
  return "calm";
}

std::string TeamOf(const SceneNode& n) {
  if (const auto* f = n.GetComponent<factionScript>()) {
    if (const std::string* name = CampusEnumNames(static_cast<teams*>(nullptr)).NameOf(static_cast<long long>(f->typeTeam_)))
      return *name;
  }
  return {};
}


}  // namespace

json ReadViewMap(Engine& e, int version) {
  const Plane plane = PlaneOf(e);
  json solids = json::array(), triggers = json::array(), places = json::array();
  // Doors, traps and levers move or change: the frames draw them.
  std::set<const SceneNode*> drawnApart;
  for (const Thing& t : FindThings(e))
    if (std::string_view(t.kind) != "seat" && t.node) drawnApart.insert(t.node.Get());
  for (const auto& root : e.roots()) CollectColliders(*root, plane, drawnApart, solids, triggers);
  double bounds[4] = {1e30, 1e30, -1e30, -1e30};
  json ground = nullptr;
  if (const auto* surface = e.FindObjectOfType<NavMeshSurface>(); surface && surface->groundSize.x > 0) {
    const SceneNode& n = *surface->node();
    const glm::vec2 h = surface->groundSize * 0.5f;
    ground = json::array();
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& k : corners) ground.push_back(plane.At(n.position() + glm::vec3(k[0] * h.x, 0, k[1] * h.y)));
  }
  if (SceneNode* root = LandmarksRoot(e))
    for (const auto& p : root->children()) {
      const Ground at = plane.Pt(p->position());
      places.push_back(json{{"n", p->name}, {"x", at.u}, {"z", at.v}});
    }
  const json arena = ArenaFloor(e, plane);
  // The extent: everything drawn, with a margin.
  auto growShape = [&](const json& s) {
    if (s.contains("pts"))
      for (const json& p : s["pts"]) Grow(bounds, p[0].get<double>(), p[1].get<double>());
    else
      Grow(bounds, s["x"].get<double>(), s["z"].get<double>());
  };
  for (const json& s : solids) growShape(s);
  for (const json& s : triggers) growShape(s);
  for (const json& p : places) Grow(bounds, p["x"].get<double>(), p["z"].get<double>());
  if (ground.is_array())
    for (const json& p : ground) Grow(bounds, p[0].get<double>(), p[1].get<double>());
  if (arena.is_object())
    for (const json& t : arena["tiles"]) Grow(bounds, t[0].get<double>(), t[1].get<double>());
  if (bounds[0] > bounds[2]) bounds[0] = bounds[1] = -10, bounds[2] = bounds[3] = 10;
  json j{{"v", version},
         {"scene", e.activeSceneIndex()},
         {"plane", plane.xy ? "xy" : "xz"},
         {"bounds", json::array({bounds[0] - 5, bounds[1] - 5, bounds[2] + 5, bounds[3] + 5})},
         {"ground", ground},
         {"solids", std::move(solids)},
         {"triggers", std::move(triggers)},
         {"places", std::move(places)}};
  if (arena.is_object()) j["arena"] = arena;
  return j;
}

struct ViewState::Cache {
  // Read with the map (every few frames): what seldom comes or goes.
  Plane plane;
  std::vector<Thing> things;
  Ref<TurretBuilder> builder;  // the wave kit's arena, if this is one
  std::vector<Ref<NavAgent>> walkers;  // characters that only walk
  std::set<std::uint64_t> pictures;  // ids already copied out
  std::vector<std::pair<std::uint64_t, ViewPicture>> fresh;
  std::uint64_t pathFor = 0;  // the objective the path leads to
  std::string pathText = "[]";
  long long pathAt = -1000;
  // The screen as last read, and its part of the frame as text (the stream reads it less often).
  std::optional<Screen> screen;
  std::string uiText;
  int uiScene = -2;
  std::size_t frameSize = 0;  // the last frame's length, to reserve the next
};

ViewState::ViewState() : cache_(std::make_unique<Cache>()) {}
ViewState::~ViewState() = default;

std::vector<std::pair<std::uint64_t, ViewPicture>> ViewState::TakeNewPictures() {
  std::vector<std::pair<std::uint64_t, ViewPicture>> out;
  out.swap(cache_->fresh);
  return out;
}

void ViewState::CheckMap(Engine& e) {
  cache_->plane = PlaneOf(e);
  cache_->things = FindThings(e);
  cache_->builder = Ref<TurretBuilder>(e.FindObjectOfType<TurretBuilder>());
  cache_->walkers.clear();
  for (NavAgent* a : e.FindObjectsOfType<NavAgent>(true))
    if (!a->node()->GetComponent<CharacterBase>()) cache_->walkers.emplace_back(a);
  json m = ReadViewMap(e, 0);
  std::string body = m.dump();
  if (body == mapBody_) return;
  mapBody_ = std::move(body);
  m["v"] = ++mapVersion_;
  mapText_ = m.dump();
}

std::string ViewState::Frame(Engine& e) {
  const bool fresh = cache_->uiText.empty() || e.activeSceneIndex() != cache_->uiScene || frames_ % kScreenFrames == 0;
  return Write(e, fresh);
}

json ViewState::FrameJson(Engine& e) { return json::parse(Write(e, true)); }

std::string ViewState::Write(Engine& e, bool readScreen) {
  if (e.activeSceneIndex() != lastScene_ || frames_ % kMapCheckFrames == 0) {
    lastScene_ = e.activeSceneIndex();
    CheckMap(e);
  }
  ++frames_;
  const Plane plane = cache_->plane;
  SceneNode* player = FindPlayer(e);
  if (player && !player->activeInHierarchy()) player = nullptr;
  if (readScreen || !cache_->screen) cache_->screen = ReadScreen(e);
  const Screen& screen = *cache_->screen;

  // The frame's keys in sorted order (as a document dumps them): arena, cars, f, map, marker,
  // objective, people, player, scene, t, things, ts, ui.
  std::string text;
  text.reserve(cache_->frameSize + 64);
  JsonText w(text);
  w.Open('{');

  // The wave kit's pieces.
  if (plane.xy) {
    w.Key("arena").Open('{');
    if (const TurretBuilder* builder = cache_->builder.Get()) {
      if (const ArenaBase* base = builder->Base.Get()) {
        const Ground at = plane.Pt(base->node()->position());
        w.Key("base").Open('{').Key("hp").Num(base->_health).Key("lost").Num(base->_lost).Key("max").Num(base->MaxHealth);
        w.Key("supplies").Num(base->Supplies).Key("won").Num(base->_won).Key("x").Num(at.u);
        w.Key("yaw").Num(plane.Heading(base->node()->right())).Key("z").Num(at.v).Close('}');
      }
      w.Key("enemies").Open('[');
      for (const EnemyHealth* en : e.FindObjectsOfType<EnemyHealth>()) {
        if (en->dead()) continue;
        const Ground at = plane.Pt(en->node()->position());
        w.Open('[').Num(at.u).Num(at.v).Num(en->_currentHealth).Num(en->MaxHealth);
        w.Num(en->GetComponent<RoundBoss>() != nullptr).Close(']');
      }
      w.Close(']').Key("shots").Open('[');
      for (const Projectile* p : e.FindObjectsOfType<Projectile>())
        if (p->node()->activeInHierarchy()) {
          const Ground at = plane.Pt(p->node()->position());
          w.Point(at.u, at.v);
        }
      w.Close(']').Key("supplies").Open('[');
      for (const Supply* s : TurretBuilder::SuppliesOnTheFloor()) {
        const Ground at = plane.Pt(s->node()->position());
        const auto [c, r] = builder->CellOf(s->node()->position());
        w.Open('[').Num(at.u).Num(at.v).Num(c).Num(r).Close(']');
      }
      w.Close(']').Key("turrets").Open('[');
      for (const ArenaTurret* t : e.FindObjectsOfType<ArenaTurret>()) {
        const Ground at = plane.Pt(t->node()->position());
        const auto [c, r] = builder->CellOf(t->node()->position());
        w.Open('[').Num(at.u).Num(at.v).Num(t->Level).Num(c).Num(r).Close(']');
      }
      w.Close(']');
    }
    w.Close('}');
  }

  // Cars (the races): where they stand and which way they point, the player's own marked.
  const auto vehicles = e.FindObjectsOfType<VehicleController>();
  if (!vehicles.empty()) {
    w.Key("cars").Open('[');
    for (const VehicleController* v : vehicles) {
      const SceneNode* n = v->node();
      const Ground at = plane.Pt(n->position());
      w.Open('{').Key("mine").Num(v->playerControlled).Key("n").Str(Humanize(n->name));
      w.Key("x").Num(at.u).Key("yaw").Num(plane.Heading(n->forward())).Key("z").Num(at.v).Close('}');
    }
    w.Close(']');
  }
  w.Key("f").Num(frames_).Key("map").Num(mapVersion_);

  // The mission's places: the marker, the objective and the way there.
  if (SceneNode* m = CurrentMarker(e)) {
    const Ground at = plane.Pt(VolumeCentre(*m));
    w.Key("marker").Open('{').Key("n").Str(screen.marker ? screen.marker->name : Humanize(m->name)).XZ(at.u, at.v).Close('}');
  }
  if (SceneNode* o = CurrentObjective(e)) {
    const glm::vec3 centre = VolumeCentre(*o);
    const Ground at = plane.Pt(centre);
    if (player && (cache_->pathFor != o->Id() || frames_ - cache_->pathAt >= kPathFrames)) {
      cache_->pathFor = o->Id();
      cache_->pathAt = frames_;
      json path = json::array();
      if (NavigationSystem* nav = NavigationSystem::Current()) {
        const NavPath found = nav->FindPath(player->position(), centre);
        if (found.status == NavPathStatus::Complete)
          for (const glm::vec3& corner : found.corners) path.push_back(plane.At(corner));
      }
      cache_->pathText = path.dump();
    }
    w.Key("objective").Open('{').Key("n").Str(Humanize(ObjectiveName(*o))).Key("path").Raw(cache_->pathText);
    w.XZ(at.u, at.v).Close('}');
  }

  // The characters, then those that only walk (a guide, a runner: navigation agents with no
  // fighting body).
  w.Key("people").Open('[');
  for (CharacterBase* c : e.FindObjectsOfType<CharacterBase>()) {
    SceneNode* n = c->node();
    if (n == player || !c->enabled()) continue;
    const Ground at = plane.Pt(n->position());
    std::string name = n->name;
    if (const auto cut = name.find("(Clone)"); cut != std::string::npos) name.erase(cut);
    w.Open('{').Key("hp").Num(static_cast<int>(std::ceil(std::max(0.f, c->currentHealth)))).Key("max").Num(c->maxHealth);
    w.Key("n").Str(Humanize(name)).Key("s").Str(CharacterState(*c, player)).Key("team").Str(TeamOf(*n));
    w.Key("x").Num(at.u).Key("yaw").Num(plane.Heading(n->forward())).Key("z").Num(at.v).Close('}');
  }
  for (const Ref<NavAgent>& ref : cache_->walkers) {
    const NavAgent* a = ref.Get();
    if (!a || !a->enabled() || !a->node()->activeInHierarchy()) continue;
    SceneNode* n = a->node();
    const Ground at = plane.Pt(n->position());
    w.Open('{').Key("n").Str(Humanize(n->name)).Key("s").Str("calm").Key("team").Str("");
    w.Key("x").Num(at.u).Key("yaw").Num(plane.Heading(n->forward())).Key("z").Num(at.v).Close('}');
  }
  w.Close(']');

  if (player) {
    const Ground at = plane.Pt(player->position());
    w.Key("player").Open('{');
    if (screen.blocking) w.Key("block").Num(true);
    if (screen.hasBody) w.Key("dead").Num(screen.dead).Key("hp").Num(screen.health).Key("max").Num(screen.maxHealth);
    if (screen.sprinting) w.Key("sprint").Num(true);
    if (screen.hasBody) w.Key("st").Num(screen.stamina);
    w.Key("x").Num(at.u).Key("yaw").Num(plane.Heading(player->forward())).Key("z").Num(at.v).Close('}');
  }
  w.Key("scene").Num(screen.scene).Key("t").Num(Cm(static_cast<float>(e.time.unscaledTime)));

  // Doors, traps and seats, with their outlines where they have a collider (a door moves).
  bool anyThing = false;
  for (const Thing& thing : cache_->things) {
    const SceneNode* n = thing.node.Get();
    if (!n || !n->activeInHierarchy()) continue;
    if (!anyThing) w.Key("things").Open('[');
    anyThing = true;
    const Ground at = plane.Pt(n->position());
    w.Open('{').Key("k").Str(thing.kind).Key("n").Str(Humanize(n->name));
    if (std::string state = ThingState(thing, *n); !state.empty()) w.Key("s").Str(state);
    if (const Collider* c = n->GetComponent<Collider>(); c && c->enabled()) w.Key("shape").Raw(Shape(*c, plane).dump());
    w.XZ(at.u, at.v).Close('}');
  }
  if (anyThing) w.Close(']');
  w.Key("ts").Num(Cm(e.timeScale()));

  if (readScreen) {
    cache_->uiText = WriteUi(e, screen);
    cache_->uiScene = e.activeSceneIndex();
  }
  w.Key("ui").Raw(cache_->uiText).Close('}');
  cache_->frameSize = text.size();
  return text;
}

std::string ViewState::WriteUi(Engine& e, const Screen& screen) {
  const Plane plane = cache_->plane;
  // The screen: panels with their texts, pictures and buttons; the dialogue box; the status.
  // Keys in sorted order, as a document dumps them.
  auto picture = [&](JsonText& w, const ImageWidget& img, const std::string& node) {
    w.Open('{').Key("c").Str(Hex(img.color));
    if (img.filled) w.Key("fill").Num(Cm(img.fillAmount));
    const SpriteAsset* s = img.sprite.Get();
    if (s) w.Key("h").Num(Cm(s->size.y));
    if (s) {
      const std::size_t expected = static_cast<std::size_t>(std::max(0.f, s->size.x)) *
                                   static_cast<std::size_t>(std::max(0.f, s->size.y)) * 4;
      if (!s->rgba.empty() && s->rgba.size() == expected) {
        w.Key("id").Str(std::to_string(s->Id()));
        if (cache_->pictures.insert(s->Id()).second)
          cache_->fresh.emplace_back(
              s->Id(), ViewPicture{static_cast<int>(s->size.x), static_cast<int>(s->size.y), s->rgba});
      }
    }
    w.Key("n").Str(node);
    if (s) w.Key("s").Str(s->name).Key("w").Num(Cm(s->size.x));
    w.Close('}');
  };
  // A button with its picture (a cross-promotion icon, a control's sprite) when it has one.
  auto button = [&](JsonText& w, const ScreenButton& b) {
    w.Open('{').Key("l").Str(b.label).Key("on").Num(b.interactable).Key("p").Str(b.path);
    if (const SceneNode* n = e.FindNode(b.path))
      if (const auto* img = n->GetComponent<ImageWidget>(); img && img->enabled() && img->sprite) {
        w.Key("pic");
        picture(w, *img, n->name);
      }
    w.Close('}');
  };
  // The panels first (their pictures are met before the dialogue's), though they are written after.
  std::string panels;
  JsonText pw(panels);
  pw.Open('[');
  for (const ScreenPanel& panel : screen.panels) {
    pw.Open('{').Key("buttons").Open('[');
    for (const ScreenButton& b : panel.buttons) button(pw, b);
    pw.Close(']').Key("p").Str(panel.path);
    bool anyPic = false;
    if (const SceneNode* owner = e.FindNode(panel.path)) {
      auto consider = [&](const SceneNode& n) {
        if (!n.activeInHierarchy() || n.GetComponent<ButtonWidget>()) return;
        if (const auto* img = n.GetComponent<ImageWidget>(); img && img->enabled()) {
          if (!anyPic) pw.Key("pics").Open('[');
          anyPic = true;
          picture(pw, *img, n.name);
        }
      };
      consider(*owner);
      for (const auto& ch : owner->children()) consider(*ch);
    }
    if (anyPic) pw.Close(']');
    pw.Key("texts").Open('[');
    for (const std::string& t : panel.texts) pw.Str(t);
    pw.Close(']').Key("title").Str(panel.title).Close('}');
  }
  pw.Close(']');

  std::string text;
  text.reserve(panels.size() + 512);
  JsonText w(text);
  w.Open('{');
  if (screen.dialogue.open) {
    w.Key("dialogue").Open('{').Key("buttons").Open('[');
    for (const ScreenButton& b : screen.dialogue.buttons) button(w, b);
    w.Close(']').Key("line").Str(screen.dialogue.line).Key("message").Str(screen.dialogue.message);
    w.Key("speaker").Str(screen.dialogue.speaker).Key("typing").Num(screen.dialogue.typing).Close('}');
  }
  w.Key("panels").Raw(panels);
  w.Key("status").Open('{');
  if (screen.cash) w.Key("cash").Num(*screen.cash);
  if (screen.escorted)
    w.Key("escort").Open('{').Key("hp").Num(screen.escorted->health).Key("max").Num(screen.escorted->maxHealth)
        .Key("n").Str(screen.escorted->name).Close('}');
  if (!screen.fingerOn.empty()) w.Key("finger").Str(screen.fingerOn);
  if (screen.mission) w.Key("inMission").Num(screen.inMission).Key("mission").Num(*screen.mission);
  if (screen.nearestPlace) w.Key("near").Str(screen.nearestPlace->name);
  if (!screen.timer.empty()) w.Key("timer").Str(screen.timer);
  if (!screen.missionTitle.empty()) w.Key("title").Str(screen.missionTitle);
  w.Close('}');
  bool anyWorld = false;
  for (const WorldText& t : screen.worldTexts)
    if (const SceneNode* n = e.FindNode(t.path)) {
      if (!anyWorld) w.Key("world").Open('[');
      anyWorld = true;
      const Ground at = plane.Pt(n->position());
      w.Open('{').Key("t").Str(t.text).Key("who").Str(t.speaker).XZ(at.u, at.v).Close('}');
    }
  if (anyWorld) w.Close(']');
  w.Close('}');
  return text;
}

}  // namespace campus::app
