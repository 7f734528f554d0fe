#include "app/lib/web_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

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
struct Plane {
  bool xy = false;
  json At(const glm::vec3& p) const { return json::array({Cm(p.x), Cm(xy ? p.y : p.z)}); }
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
    const json at = plane.At(n.TransformPoint(c.center));
    s["x"] = at[0];
    s["z"] = at[1];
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
      json at = plane.At(t->position());
      tiles.push_back(json::array({at[0], at[1], c, r, kind}));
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
      const json at = plane.At(p->position());
      places.push_back(json{{"n", p->name}, {"x", at[0]}, {"z", at[1]}});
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
  json path = json::array();
  long long pathAt = -1000;
  // The screen as last read, and its part of the frame as text (the stream reads it less often).
  std::optional<Screen> screen;
  std::string uiText;
  int uiScene = -2;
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
  json j = Build(e, fresh);
  if (fresh) {
    cache_->uiText = j["ui"].dump();
    cache_->uiScene = e.activeSceneIndex();
  }
  j.erase("ui");
  std::string text = j.dump();
  text.pop_back();  // the closing brace: the screen's part goes in before it
  text += ",\"ui\":" + cache_->uiText + "}";
  return text;
}

json ViewState::FrameJson(Engine& e) { return Build(e, true); }

json ViewState::Build(Engine& e, bool readScreen) {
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

  json j{{"f", frames_}, {"t", Cm(static_cast<float>(e.time.unscaledTime))}, {"ts", Cm(e.timeScale())},
         {"scene", screen.scene}, {"map", mapVersion_}};

  // The player and the characters.
  if (player) {
    const json at = plane.At(player->position());
    json p{{"x", at[0]}, {"z", at[1]}, {"yaw", plane.Heading(player->forward())}};
    if (screen.hasBody) {
      p["hp"] = screen.health;
      p["max"] = screen.maxHealth;
      p["st"] = screen.stamina;
      p["dead"] = screen.dead;
    }
    if (screen.sprinting) p["sprint"] = true;
    if (screen.blocking) p["block"] = true;
    j["player"] = std::move(p);
  }
  json people = json::array();
  for (CharacterBase* c : e.FindObjectsOfType<CharacterBase>()) {
    SceneNode* n = c->node();
    if (n == player || !c->enabled()) continue;
    const json at = plane.At(n->position());
    std::string name = n->name;
    if (const auto cut = name.find("(Clone)"); cut != std::string::npos) name.erase(cut);
    people.push_back(json{{"n", Humanize(name)},
                          {"x", at[0]},
                          {"z", at[1]},
                          {"yaw", plane.Heading(n->forward())},
                          {"team", TeamOf(*n)},
                          {"s", CharacterState(*c, player)},
                          {"hp", static_cast<int>(std::ceil(std::max(0.f, c->currentHealth)))},
                          {"max", c->maxHealth}});
  }
  // Characters that only walk (a guide, a runner): navigation agents with no fighting body.
  for (const Ref<NavAgent>& ref : cache_->walkers) {
    const NavAgent* a = ref.Get();
    if (!a || !a->enabled() || !a->node()->activeInHierarchy()) continue;
    SceneNode* n = a->node();
    const json at = plane.At(n->position());
    people.push_back(json{{"n", Humanize(n->name)}, {"x", at[0]}, {"z", at[1]},
                          {"yaw", plane.Heading(n->forward())}, {"team", ""}, {"s", "calm"}});
  }
  j["people"] = std::move(people);
  // Cars (the races): where they stand and which way they point, the player's own marked.
  json cars = json::array();
  for (const VehicleController* v : e.FindObjectsOfType<VehicleController>()) {
    const SceneNode* n = v->node();
    const json at = plane.At(n->position());
    cars.push_back(json{{"n", Humanize(n->name)}, {"x", at[0]}, {"z", at[1]},
                        {"yaw", plane.Heading(n->forward())}, {"mine", v->playerControlled}});
  }
  if (!cars.empty()) j["cars"] = std::move(cars);

  // The mission's places: the marker, the objective and the way there.
  if (SceneNode* m = CurrentMarker(e)) {
    const json at = plane.At(VolumeCentre(*m));
    j["marker"] = json{{"x", at[0]}, {"z", at[1]}, {"n", screen.marker ? screen.marker->name : Humanize(m->name)}};
  }
  if (SceneNode* o = CurrentObjective(e)) {
    const glm::vec3 centre = VolumeCentre(*o);
    const json at = plane.At(centre);
    if (player && (cache_->pathFor != o->Id() || frames_ - cache_->pathAt >= kPathFrames)) {
      cache_->pathFor = o->Id();
      cache_->pathAt = frames_;
      cache_->path = json::array();
      if (NavigationSystem* nav = NavigationSystem::Current()) {
        const NavPath path = nav->FindPath(player->position(), centre);
        if (path.status == NavPathStatus::Complete)
          for (const glm::vec3& corner : path.corners) cache_->path.push_back(plane.At(corner));
      }
    }
    j["objective"] = json{{"x", at[0]}, {"z", at[1]}, {"n", Humanize(ObjectiveName(*o))}, {"path", cache_->path}};
  }

  // Doors, traps and seats, with their outlines where they have a collider (a door moves).
  json things = json::array();
  for (const Thing& thing : cache_->things) {
    const SceneNode* n = thing.node.Get();
    if (!n || !n->activeInHierarchy()) continue;
    const json at = plane.At(n->position());
    json t{{"k", thing.kind}, {"n", Humanize(n->name)}, {"x", at[0]}, {"z", at[1]}};
    if (std::string state = ThingState(thing, *n); !state.empty()) t["s"] = std::move(state);
    if (const Collider* c = n->GetComponent<Collider>(); c && c->enabled()) t["shape"] = Shape(*c, plane);
    things.push_back(std::move(t));
  }
  if (!things.empty()) j["things"] = std::move(things);

  // The wave kit's pieces.
  if (plane.xy) {
    json a = json::object();
    if (const TurretBuilder* builder = cache_->builder.Get()) {
      json turrets = json::array(), enemies = json::array(), shots = json::array(), supplies = json::array();
      for (const ArenaTurret* t : e.FindObjectsOfType<ArenaTurret>()) {
        const json at = plane.At(t->node()->position());
        const auto [c, r] = builder->CellOf(t->node()->position());
        turrets.push_back(json::array({at[0], at[1], t->Level, c, r}));
      }
      for (const EnemyHealth* en : e.FindObjectsOfType<EnemyHealth>()) {
        if (en->dead()) continue;
        const json at = plane.At(en->node()->position());
        enemies.push_back(json::array({at[0], at[1], en->_currentHealth, en->MaxHealth, en->GetComponent<RoundBoss>() != nullptr}));
      }
      for (const Projectile* p : e.FindObjectsOfType<Projectile>())
        if (p->node()->activeInHierarchy()) shots.push_back(plane.At(p->node()->position()));
      for (const Supply* s : TurretBuilder::SuppliesOnTheFloor()) {
        const json at = plane.At(s->node()->position());
        const auto [c, r] = builder->CellOf(s->node()->position());
        supplies.push_back(json::array({at[0], at[1], c, r}));
      }
      if (const ArenaBase* base = builder->Base.Get()) {
        const json at = plane.At(base->node()->position());
        a["base"] = json{{"x", at[0]}, {"z", at[1]}, {"hp", base->_health}, {"max", base->MaxHealth},
                         {"supplies", base->Supplies}, {"yaw", plane.Heading(base->node()->right())},
                         {"won", base->_won}, {"lost", base->_lost}};
      }
      a["turrets"] = std::move(turrets);
      a["enemies"] = std::move(enemies);
      a["shots"] = std::move(shots);
      a["supplies"] = std::move(supplies);
    }
    j["arena"] = std::move(a);
  }

  if (!readScreen) return j;
  // The screen: panels with their texts, pictures and buttons; the dialogue box; the status.
  auto picture = [&](const ImageWidget& img, const std::string& node) {
    json p{{"n", node}, {"c", Hex(img.color)}};
    if (img.filled) p["fill"] = Cm(img.fillAmount);
    if (const SpriteAsset* s = img.sprite.Get()) {
      p["s"] = s->name;
      p["w"] = Cm(s->size.x);
      p["h"] = Cm(s->size.y);
      const std::size_t expected = static_cast<std::size_t>(std::max(0.f, s->size.x)) *
                                   static_cast<std::size_t>(std::max(0.f, s->size.y)) * 4;
      if (!s->rgba.empty() && s->rgba.size() == expected) {
        p["id"] = std::to_string(s->Id());
        if (cache_->pictures.insert(s->Id()).second)
          cache_->fresh.emplace_back(
              s->Id(), ViewPicture{static_cast<int>(s->size.x), static_cast<int>(s->size.y), s->rgba});
      }
    }
    return p;
  };
  // A button with its picture (a cross-promotion icon, a control's sprite) when it has one.
  auto button = [&](const ScreenButton& b) {
    json j{{"l", b.label}, {"p", b.path}, {"on", b.interactable}};
    if (const SceneNode* n = e.FindNode(b.path))
      if (const auto* img = n->GetComponent<ImageWidget>(); img && img->enabled() && img->sprite)
        j["pic"] = picture(*img, n->name);
    return j;
  };
  json panels = json::array();
  for (const ScreenPanel& panel : screen.panels) {
    json pj{{"p", panel.path}, {"title", panel.title}, {"texts", panel.texts}};
    json buttons = json::array();
    for (const ScreenButton& b : panel.buttons) buttons.push_back(button(b));
    pj["buttons"] = std::move(buttons);
    json pics = json::array();
    if (const SceneNode* owner = e.FindNode(panel.path)) {
      auto consider = [&](const SceneNode& n) {
        if (!n.activeInHierarchy() || n.GetComponent<ButtonWidget>()) return;
        if (const auto* img = n.GetComponent<ImageWidget>(); img && img->enabled()) pics.push_back(picture(*img, n.name));
      };
      consider(*owner);
      for (const auto& ch : owner->children()) consider(*ch);
    }
    if (!pics.empty()) pj["pics"] = std::move(pics);
    panels.push_back(std::move(pj));
  }
  json ui{{"panels", std::move(panels)}};
  if (screen.dialogue.open) {
    json buttons = json::array();
    for (const ScreenButton& b : screen.dialogue.buttons) buttons.push_back(button(b));
    ui["dialogue"] = json{{"speaker", screen.dialogue.speaker}, {"line", screen.dialogue.line},
                          {"message", screen.dialogue.message}, {"typing", screen.dialogue.typing},
                          {"buttons", std::move(buttons)}};
  }
  json status = json::object();
  if (screen.mission) status["mission"] = *screen.mission;
  if (!screen.missionTitle.empty()) status["title"] = screen.missionTitle;
  if (screen.mission) status["inMission"] = screen.inMission;
  if (screen.cash) status["cash"] = *screen.cash;
  if (!screen.timer.empty()) status["timer"] = screen.timer;
  if (screen.nearestPlace) status["near"] = screen.nearestPlace->name;
  if (!screen.fingerOn.empty()) status["finger"] = screen.fingerOn;
  if (screen.escorted)
    status["escort"] = json{{"n", screen.escorted->name}, {"hp", screen.escorted->health}, {"max", screen.escorted->maxHealth}};
  ui["status"] = std::move(status);
  json worldTexts = json::array();
  for (const WorldText& w : screen.worldTexts)
    if (const SceneNode* n = e.FindNode(w.path)) {
      const json at = plane.At(n->position());
      worldTexts.push_back(json{{"x", at[0]}, {"z", at[1]}, {"t", w.text}, {"who", w.speaker}});
    }
  if (!worldTexts.empty()) ui["world"] = std::move(worldTexts);
  j["ui"] = std::move(ui);
  return j;
}

}  // namespace campus::app
