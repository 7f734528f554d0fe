/*
 * Reads the running game's scene tree into a Screen value and puts that value into plain words.
 * ReadScreen has TreeReader walk the active nodes and sort texts and buttons into panels and world
 * texts; it then takes the dialogue out of those panels, adds the mission and tutorial readings,
 * and finally what is measured from the player. DescribeScreen and the Format functions work from
 * the finished Screen alone, without the engine. Names meant for reading mostly pass through
 * Humanize, while paths stay as the tree gives them, since panels, buttons and the tutorial finger
 * are matched by path.
 */
#include "app/lib/screen.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>

#include "app/lib/game_readings.h"
#include "app/lib/player_lookup.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"
#include "platform/packages/ai.h"
#include "platform/packages/third_person.h"
#include "platform/world/navigation.h"
#include "platform/world/rendering.h"

namespace campus::app {

namespace {

/// What the screen reads of a node's components, found in one pass over its list: the first
/// button, text and picture, and whether it stands in the world (a body, a volume, something
/// drawn, a character: UI below it is world-space UI, a sign or a speech bubble, not part of
/// the screen).
struct NodeParts {
  // The three pointers are borrowed from the node's component list, so they hold only as long as
  // those components do.
  const ButtonWidget* button = nullptr;
  const TextLabel* label = nullptr;
  const ImageWidget* picture = nullptr;
  // Speaks for this node alone; TreeReader::Visit carries it down to the nodes below.
  bool inWorld = false;
};

// Kinds are told apart by comparing TypeInfo addresses, so a component of a derived type is
// recognised when the walk reaches its base. The walk goes on after a match, because a further
// base may be another of the kinds looked for.
NodeParts PartsOf(const SceneNode& n) {
  static const TypeInfo* const button = &ButtonWidget::StaticType();
  static const TypeInfo* const label = &TextLabel::StaticType();
  static const TypeInfo* const picture = &ImageWidget::StaticType();
  static const TypeInfo* const world[] = {&Collider::StaticType(), &Renderer::StaticType(), &CharacterBase::StaticType()};
  NodeParts p;
  for (const auto& component : n.components()) {
    const Component* c = component.get();
    // One walk up the component's type chain meets each kind it is.
    for (const TypeInfo* t = &c->GetType(); t; t = t->base) {
      if (t == button) {
        // Keeps the first button in list order; a later one on the same node does not replace it.
        if (!p.button) p.button = static_cast<const ButtonWidget*>(c);
      } else if (t == label) {
        if (!p.label) p.label = static_cast<const TextLabel*>(c);
      } else if (t == picture) {
        if (!p.picture) p.picture = static_cast<const ImageWidget*>(c);
      } else if (t == world[0] || t == world[1] || t == world[2]) {
        p.inWorld = true;
      }
    }
  }
  return p;
}

/// The label of a button: the text on its node, else the first shown text inside it, else its name.
std::string ButtonLabel(const SceneNode& button) {
  // A disabled or empty text does not count, so a button whose own caption is blank falls through
  // to the texts inside it and then to its name.
  if (auto* l = button.GetComponent<TextLabel>(); l && l->enabled() && !l->text.empty()) return l->text;
  for (auto* l : button.GetComponentsInChildren<TextLabel>())
    if (l->enabled() && !l->text.empty()) return l->text;
  return Humanize(button.name);
}

/// The nearest node at or above `n` carrying a character, or nullptr.
const SceneNode* CharacterAbove(const SceneNode* n) {
  // The search starts at the node itself, so a text placed directly on a character finds its
  // speaker too.
  for (; n; n = n->parent())
    if (n->GetComponent<CharacterBase>()) return n;
  return nullptr;
}


// The bearing leads from `from` to `to` and uses x and z only. Compass gets the same distance that
// is stored, so "here" and the printed metres cannot disagree.
PlaceView PlaceFrom(const glm::vec3& from, const glm::vec3& to, std::string name) {
  PlaceView p;
  p.name = std::move(name);
  p.distance = GroundDistance(from, to);
  p.direction = Compass(to.x - from.x, to.z - from.z, p.distance);
  return p;
}

// A health or stamina figure as a whole number, whatever the float holds (a cast of a NaN or of a
// number beyond the int range would be undefined).
int ShownWhole(float value) {
  // NaN has to go first: it fails every comparison, so the clamp below would hand it on to the
  // cast.
  if (std::isnan(value)) return 0;
  // The clamp is done in double because a float cannot hold 2147483647; it would round up to
  // 2147483648, which no longer fits an int.
  return static_cast<int>(std::clamp(static_cast<double>(value), -2147483648.0, 2147483647.0));
}

// Formats the float directly instead of casting it to int, so a distance beyond the int range
// stays defined. 12.6 gives "13".
std::string Rounded(float metres) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(metres));
  return buf;
}

/// A fill amount as a whole percentage, "0%" to "100%" (fills past either end are clamped).
std::string Percent(float fill) {
  // Clamping before scaling keeps the result within three digits: 1.2 reads "100%", and 0.125
  // becomes 12.5, which lround takes to "13%".
  const float clamped = std::clamp(fill, 0.f, 1.f);
  return std::to_string(static_cast<int>(std::lround(clamped * 100.f))) + "%";
}

/// Reads the tree into panels and world texts.
class TreeReader {
 public:
  // Keeps references to the Screen and the readings, so both must outlive the reader. `player` may
  // be null, and a negative `uiLayer` turns the layer test off.
  TreeReader(Screen& s, const GameReadings& g, const SceneNode* player, int uiLayer)
      : s_(s), g_(g), player_(player), uiLayer_(uiLayer) {}

  // Goes depth first, a node's own items before those of its children, which sets the order of
  // panels and texts on the screen. Both flags are passed by value, so what a node adds reaches
  // its subtree but not its siblings.
  void Visit(const SceneNode& n, bool inWorld, bool insideButton) {
    // Leaving here drops the whole subtree, as nothing below an inactive node is active in the
    // hierarchy.
    if (!n.activeInHierarchy()) return;
    const NodeParts parts = PartsOf(n);
    inWorld = inWorld || parts.inWorld;
    // Without a player there is no "near": every text not standing in the world is on screen.
    const bool onScreen = !inWorld && (uiLayer_ < 0 || n.layer == uiLayer_ || !player_);
    // A disabled button is still drawn; it just does not react, like a greyed-out one.
    const ButtonWidget* button = parts.button;
    // A button nested in another is not listed on its own; its text can at most serve as the outer
    // button's label.
    const bool isButton = button && !insideButton;
    // `isButton` does not depend on `onScreen`: a button standing in the world is not listed, and
    // the texts on and inside it are not reported as signs either.
    if (isButton && onScreen)
      Group(n).buttons.push_back({ButtonLabel(n), n.Path(), button->interactable && button->enabled()});
    if (const TextLabel* l = parts.label; l && l->enabled() && !l->text.empty() && !isButton && !insideButton) {
      if (onScreen) {
        // The countdown goes to the status line and creates no panel entry, so its panel exists
        // only if something else is shown beside it.
        if (&n == TimerNode())
          s_.timer = l->text;
        else
          Group(n).texts.push_back(l->text);
      } else {
        // With a player present this also takes texts outside the UI layer, not just those below
        // something standing in the world.
        AddWorldText(n, l->text);
      }
    }
    // A bar (a filled picture) reads as its name and how full it is.
    if (const ImageWidget* bar = parts.picture; bar && bar->enabled() && bar->filled && onScreen && !insideButton)
      Group(n).texts.push_back(Humanize(n.name) + ": " + Percent(bar->fillAmount));
    // Everything under a button is marked as inside it, so its caption is not repeated as a panel
    // text.
    for (const auto& child : n.children()) Visit(*child, inWorld, insideButton || isButton);
  }

  // One entry per owner, in the order in which their first item was met; ReadScreen moves the
  // panels out of here.
  std::vector<std::pair<const SceneNode*, ScreenPanel>> groups;

 private:
  const SceneNode* TimerNode() const { return g_.timerLabel ? g_.timerLabel->node() : nullptr; }

  /// The panel an item on `n` belongs to: n's parent (n itself for a root).
  ScreenPanel& Group(const SceneNode& n) {
    // Siblings share a panel: a text Shop/Title and a button Shop/Buy both go to Shop, while
    // Shop/Row/Price opens a panel for Row.
    const SceneNode* owner = n.parent() ? n.parent() : &n;
    auto it = index_.find(owner);
    if (it != index_.end()) return groups[it->second].second;
    ScreenPanel p;
    p.path = owner->Path();
    // The HUD test comes first, so a HUD that is itself a root reads "HUD" and not "Screen".
    p.title = owner == g_.hudRoot ? "HUD" : !owner->parent() ? "Screen" : Humanize(owner->name);
    // Must come before the append: the size at this point is the index the new entry is about to
    // get.
    index_[owner] = groups.size();
    groups.emplace_back(owner, std::move(p));
    return groups.back().second;
  }

  void AddWorldText(const SceneNode& n, const std::string& text) {
    // Without a player there is nothing to measure from, so no text is dropped for distance.
    if (player_ && GroundDistance(player_->position(), n.position()) > kNearby) return;
    WorldText w;
    w.path = n.Path();
    w.text = text;
    // With no character above, the speaker stays empty, and DescribeScreen prints the text as a
    // sign.
    if (const SceneNode* who = CharacterAbove(&n)) w.speaker = Humanize(who->name);
    s_.worldTexts.push_back(std::move(w));
  }

  Screen& s_;
  const GameReadings& g_;
  const SceneNode* player_;
  int uiLayer_;
  // Holds positions in `groups`, not pointers, because the vector moves its panels when it grows.
  // For the same reason a reference returned by Group is good only until another panel is added.
  std::map<const SceneNode*, std::size_t> index_;
};

// Null on either side gives false, so without a dialogue box no panel is taken for part of it.
bool Within(const SceneNode* n, const SceneNode* ancestor) {
  return n && ancestor && (n == ancestor || n->IsChildOf(ancestor));
}

}  // namespace

// Panel buttons come first, then those of the dialogue. ReadScreen files each panel's buttons in
// one place or the other, so none appears twice.
std::vector<ScreenButton> Screen::Buttons() const {
  std::vector<ScreenButton> out;
  for (const ScreenPanel& p : panels) out.insert(out.end(), p.buttons.begin(), p.buttons.end());
  out.insert(out.end(), dialogue.buttons.begin(), dialogue.buttons.end());
  return out;
}

// The pointer leads into `panels` and goes stale when that vector changes.
const ScreenPanel* Screen::FindPanel(const std::string& path) const {
  for (const ScreenPanel& p : panels)
    if (p.path == path) return &p;
  return nullptr;
}

// The order matters: the tree is read before the dialogue and the scripted readings, which rework
// the finished panels. What needs a player comes last, behind early returns for a missing player
// and for a reach short of Everything.
Screen ReadScreen(Engine& e, ScreenReach reach) {
  Screen s;
  s.scene = e.activeSceneIndex();
  s.played = e.time.unscaledTime;
  s.timeScale = e.timeScale();
  const GameReadings g = ReadGame(e);
  SceneNode* player = FindPlayer(e);
  // An inactive player counts as none, which also lifts the layer and distance limits in
  // TreeReader.
  if (player && !player->activeInHierarchy()) player = nullptr;

  TreeReader reader(s, g, player, e.LayerFromName("UI"));
  for (const auto& root : e.roots()) reader.Visit(*root, false, false);

  // The dialogue box is read as one piece: speaker, line, message and its buttons.
  if (Shown(g.dialogueBox)) {
    s.dialogue.open = true;
    if (g.speaker && Shown(g.speaker->node())) s.dialogue.speaker = g.speaker->text;
    if (g.line && Shown(g.line->node())) s.dialogue.line = g.line->text;
    if (g.message && Shown(g.message->node())) s.dialogue.message = g.message->text;
    s.dialogue.typing = g.typing;
  }
  for (auto& [owner, panel] : reader.groups) {
    if (Within(owner, g.dialogueBox)) {
      // Only the buttons are taken over; the other texts of the box are left out, since speaker,
      // line and message were read above.
      s.dialogue.buttons.insert(s.dialogue.buttons.end(), panel.buttons.begin(), panel.buttons.end());
      continue;
    }
    // A countdown panel is the timer in the status line, not a panel of its own.
    const bool timerPanel = g.timerLabel && owner == g.timerLabel->node()->parent() && owner != g.hudRoot &&
                            panel.buttons.empty() && !s.timer.empty();
    // Whatever stands beside the countdown, such as a caption, goes with it. The HUD root and
    // panels with buttons are kept even when the timer sits in them.
    if (timerPanel || (panel.texts.empty() && panel.buttons.empty())) continue;
    s.panels.push_back(std::move(panel));
  }

  const ScriptedReadings scripted = ReadScripted(e, reach == ScreenReach::Everything);
  for (ScreenPanel& panel : s.panels)
    if (scripted.cutscene && panel.path == scripted.cutscene->Path()) panel.title = "Cutscene";
  if (scripted.fingerOn) {
    for (const ScreenButton& b : s.Buttons())
      if (b.path == scripted.fingerOn->Path()) s.fingerOn = b.label;
    // The finger may point at something that is not a listed button; its node name then stands in
    // for the label.
    if (s.fingerOn.empty()) s.fingerOn = Humanize(scripted.fingerOn->name);
  }
  s.lockOnOnly = scripted.lockOnOnly;

  s.missionPassedShown = Shown(g.passPanel);
  s.missionFailedShown = Shown(g.failPanel);
  s.downShown = Shown(g.downPanel);
  s.cash = g.cash;
  s.mission = g.mission;
  s.missionTitle = g.missionTitle;
  s.inMission = g.inMission;

  // DescribeScreen leaves out the status, place and people lines when `hasPlayer` is false, even
  // though cash and mission are already filled in.
  if (!player) return s;
  s.hasPlayer = true;
  const glm::vec3 here = player->position();
  const bool everything = reach == ScreenReach::Everything;
  if (const SceneNode* friendNode = everything ? scripted.escorted : nullptr) {
    PersonView f;
    f.name = Humanize(friendNode->name);
    f.path = friendNode->Path();
    if (auto* body = friendNode->GetComponent<CharacterBase>()) {
      f.health = static_cast<int>(std::ceil(body->currentHealth));
      f.maxHealth = body->maxHealth;
    }
    const glm::vec3 d = friendNode->position() - here;
    f.distance = std::sqrt(d.x * d.x + d.z * d.z);
    f.direction = Compass(d.x, d.z, f.distance);
    s.escorted = f;
  }
  if (auto* body = player->GetComponent<CharacterBase>()) {
    s.hasBody = true;
    // Rounded up, so a character with 0.4 health left shows 1 and not 0. Stamina below is cut
    // instead: 49.9 shows 49.
    s.health = ShownWhole(std::ceil(body->currentHealth));
    s.maxHealth = body->maxHealth;
    s.dead = body->isDead;
  }
  if (auto* hero = player->GetComponent<ThirdPersonController>()) {
    s.stamina = ShownWhole(hero->stamina);
    s.sprinting = hero->isSprinting;
    s.blocking = hero->isBlocking;
  }
  s.seated = g.seated;
  if (!everything) return s;
  for (CharacterBase* c : e.FindObjectsOfType<CharacterBase>()) {
    SceneNode* n = c->node();
    if (n == player || !c->enabled()) continue;
    const float d = GroundDistance(here, n->position());
    if (d > kNearby) continue;
    PersonView p;
    p.name = Humanize(n->name);
    p.path = n->Path();
    p.health = ShownWhole(std::ceil(c->currentHealth));
    p.maxHealth = c->maxHealth;
    p.dead = c->isDead;
    if (auto* ai = dynamic_cast<AIController*>(c); ai && !c->isDead)
      p.hostile = ai->agressiveAtFirstSight || ai->currentTarget.Get() == player || ai->provokedBy.Get() == player;
    p.distance = d;
    p.direction = Compass(n->position().x - here.x, n->position().z - here.z, d);
    s.people.push_back(std::move(p));
  }
  // Nearest first matters to DescribeScreen, which names only the first six; the stable sort keeps
  // people at equal distance in the order found.
  std::stable_sort(s.people.begin(), s.people.end(), [](auto& a, auto& b) { return a.distance < b.distance; });

  for (const ThingReading& t : ReadThings(e)) {
    // A thing stays if either of its two positions is near, yet the distance shown is the one to
    // `at`, which can therefore exceed kNearby.
    if (GroundDistance(here, t.at) > kNearby && GroundDistance(here, t.also) > kNearby) continue;
    s.things.push_back({t.name, t.state, t.atWhat, t.note, PlaceFrom(here, t.at, t.atWhat.empty() ? t.name : t.atWhat)});
  }

  if (SceneNode* places = LandmarksRoot(e)) {
    for (const auto& place : places->children()) {
      PlaceView p = PlaceFrom(here, place->position(), place->name);
      // There is no distance limit here; DescribeScreen words a far place differently. On a tie
      // the earlier child wins.
      if (!s.nearestPlace || p.distance < s.nearestPlace->distance) s.nearestPlace = p;
    }
  }
  if (SceneNode* m = CurrentMarker(e)) {
    std::string name = s.mission ? "mission " + std::to_string(*s.mission) + " marker" : Humanize(m->name);
    s.marker = PlaceFrom(here, VolumeCentre(*m), name);
  }
  if (SceneNode* o = CurrentObjective(e)) s.objective = PlaceFrom(here, VolumeCentre(*o), Humanize(ObjectiveName(*o)));
  return s;
}

// For example "gateBully(Clone)" loses its suffix, is split into "gate Bully" and comes out as
// "Gate bully"; "HUDPanel" becomes "HUD panel".
std::string Humanize(const std::string& nodeName) {
  // A copy made at run time is named after its original with "(Clone)" added: it reads as the
  // original does.
  constexpr std::string_view kCopy = "(Clone)";
  std::string_view name = nodeName;
  // Loops because a copy of a copy carries the suffix more than once. A name made of nothing else
  // ends up empty.
  while (name.size() >= kCopy.size() && name.substr(name.size() - kCopy.size()) == kCopy)
    name.remove_suffix(kCopy.size());
  std::string spaced;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '_') {
      spaced += ' ';
      continue;
    }
    // A word starts at a capital after a small letter ("gateBully"), or at the last capital of
    // a run of them when a small letter follows ("HUDPanel").
    const auto isUpper = [&](std::size_t k) { return std::isupper(static_cast<unsigned char>(name[k])) != 0; };
    const auto isLower = [&](std::size_t k) { return std::islower(static_cast<unsigned char>(name[k])) != 0; };
    if (isUpper(i) && i > 0 && (isLower(i - 1) || (isUpper(i - 1) && i + 1 < name.size() && isLower(i + 1))))
      spaced += ' ';
    spaced += c;
  }
  // Words after the first go to lower case, except those written in capitals ("HUD", "NPC").
  std::string out;
  std::size_t start = 0;
  bool first = true;
  // When the last word ends at the end of the text, `start` becomes size + 1 and the loop stops.
  // Doubled spaces, as from "a__b", give empty words, which are skipped.
  while (start <= spaced.size()) {
    std::size_t end = spaced.find(' ', start);
    if (end == std::string::npos) end = spaced.size();
    std::string word = spaced.substr(start, end - start);
    if (!word.empty()) {
      // A single capital is not taken for an abbreviation: "planB" reads "Plan b".
      bool allCaps = word.size() > 1;
      for (char c : word) allCaps = allCaps && !std::islower(static_cast<unsigned char>(c));
      if (!first && !allCaps)
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (first && !word.empty()) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
      out += (out.empty() ? "" : " ") + word;
      first = false;
    }
    start = end + 1;
  }
  return out;
}

// Shared by Compass and Whereabouts, which recognises the case by comparing the text.
constexpr const char* kNoDirection = "in no known direction";

// North is +z and east is +x, so atan2 takes dx first and the angle runs clockwise from north.
// With dx 10 and dz -10 it is 135 degrees; (135 + 22.5) / 45 is 3.5, floored to 3, "south-east".
std::string Compass(float dx, float dz, float distance) {
  // A position gone infinite or NaN has no bearing (and must not reach the cast below).
  if (!std::isfinite(dx) || !std::isfinite(dz) || !std::isfinite(distance)) return kNoDirection;
  if (distance < 1.5f) return "here";
  static const char* const names[] = {"north", "north-east", "east", "south-east",
                                      "south", "south-west", "west", "north-west"};
  double degrees = std::atan2(static_cast<double>(dx), static_cast<double>(dz)) * 180.0 / 3.14159265358979323846;
  if (degrees < 0) degrees += 360;
  // The added 22.5 centres each sector on its direction. The remainder closes the circle: 350
  // degrees gives 8, which wraps to 0, "north".
  return names[static_cast<int>(std::floor((degrees + 22.5) / 45.0)) % 8];
}

// The two special directions are tested first because neither should have metres put before it.
std::string Whereabouts(const PlaceView& p) {
  if (p.direction == "here") return "here";
  if (p.direction == kNoDirection) return "at an unknown distance";
  return Rounded(p.distance) + " m " + p.direction;
}

std::string FormatButtons(const std::vector<ScreenButton>& buttons) {
  std::string out;
  for (const ScreenButton& b : buttons)
    out += (out.empty() ? "[" : " [") + b.label + (b.interactable ? "" : " (greyed out)") + "]";
  return out;
}

std::string FormatPanel(const ScreenPanel& p) {
  std::string out = p.title + ":";
  // Collected apart from the title so that the gap before the buttons can depend on whether there
  // were any texts.
  std::string texts;
  for (const std::string& t : p.texts) {
    // A caption ending in ':' reads with the value after it: "Reward: 200".
    if (!texts.empty()) texts += texts.back() == ':' ? " " : " · ";
    texts += t;
  }
  if (!texts.empty()) out += " " + texts;
  if (!p.buttons.empty()) out += (texts.empty() ? " " : "  ") + FormatButtons(p.buttons);
  return out;
}

std::string FormatLine(const std::string& speaker, const std::string& line) {
  // Speaker labels may bring their own colon; stripping it first keeps "Guard: " from printing
  // two. A speaker of only colons and blanks counts as none.
  std::string who = speaker;
  while (!who.empty() && (who.back() == ':' || who.back() == ' ')) who.pop_back();
  return (who.empty() ? "" : who + ": ") + "\"" + line + "\"";
}

// Each entry of `lines` becomes one output line ending in a newline. Parts with nothing to say add
// no entry, so the number of lines varies.
std::string DescribeScreen(const Screen& s) {
  std::vector<std::string> lines;
  if (s.hasPlayer) {
    std::string status;
    if (s.mission) {
      status = "Mission " + std::to_string(*s.mission);
      if (!s.missionTitle.empty()) status += " \"" + s.missionTitle + "\"";
      status += s.inMission ? ": in progress" : ": not started (go marker)";
    }
    // Puts the separator only between parts, so the status starts cleanly when there is no
    // mission.
    auto add = [&](const std::string& part) { status += (status.empty() ? "" : " · ") + part; };
    if (s.cash) add("cash " + std::to_string(*s.cash));
    if (s.hasBody) {
      add(s.dead ? "down!" : "health " + std::to_string(s.health) + "/" + std::to_string(s.maxHealth));
      add("stamina " + std::to_string(s.stamina));
    }
    if (s.sprinting) add("sprinting");
    if (s.blocking) add("blocking");
    if (s.seated) add("sitting");
    if (!s.timer.empty()) add("time left " + s.timer + " s");
    if (!status.empty()) lines.push_back(status);

    std::string where;
    if (s.nearestPlace) {
      where = s.nearestPlace->direction == "here" ? "You are at " + s.nearestPlace->name + "."
              : s.nearestPlace->distance <= kNearby
                  ? "You are near " + s.nearestPlace->name + " (" + Whereabouts(*s.nearestPlace) + ")."
                  : "Nearest place: " + s.nearestPlace->name + ", " + Whereabouts(*s.nearestPlace) + ".";
    }
    if (s.marker) where += (where.empty() ? "" : " ") + std::string("Marker: ") + Whereabouts(*s.marker) + ".";
    if (s.objective)
      where += (where.empty() ? "" : " ") + std::string("Objective: ") + s.objective->name + ", " +
               Whereabouts(*s.objective) + ".";
    if (!where.empty()) lines.push_back(where);

    if (!s.people.empty()) {
      std::string people = "Nearby:";
      std::size_t shown = 0;
      for (const PersonView& p : s.people) {
        // Counts before testing, so the seventh person ends the list: with nine people, six are
        // named and "and 3 more" follows.
        if (++shown > 6) {
          people += " and " + std::to_string(s.people.size() - 6) + " more";
          break;
        }
        std::string state = p.dead ? "down" : p.hostile ? "hostile" : "";
        // Health is mentioned only for the living who are hurt, after "hostile" if that applies,
        // as in "(hostile, 40/100)".
        if (!p.dead && p.health < p.maxHealth)
          state += (state.empty() ? "" : ", ") + std::to_string(p.health) + "/" + std::to_string(p.maxHealth);
        people += (shown > 1 ? ", " : " ") + p.name + (state.empty() ? "" : " (" + state + ")") + " " +
                  (p.direction == "here" ? "right here" : Rounded(p.distance) + " m " + p.direction);
      }
      lines.push_back(people);
    }
  }
  for (const ThingView& t : s.things) {
    const std::string where =
        t.where.direction == "here" ? "right here" : Rounded(t.where.distance) + " m " + t.where.direction;
    lines.push_back(t.name + ": " + t.state + "; " + (t.atWhat.empty() ? "" : t.atWhat + " ") + where +
                    (t.note.empty() ? "" : " (" + t.note + ")") + ".");
  }
  if (s.escorted) {
    const PersonView& f = *s.escorted;
    lines.push_back("Escort: " + f.name + " " + std::to_string(f.health) + "/" + std::to_string(f.maxHealth) + ", " +
                    (f.direction == "here" ? std::string("right here") : Rounded(f.distance) + " m " + f.direction) +
                    ".");
  }
  if (!s.fingerOn.empty()) lines.push_back("Tutorial: the finger points at [" + s.fingerOn + "].");
  if (!s.lockOnOnly.empty()) {
    std::string tags;
    for (const std::string& t : s.lockOnOnly) tags += (tags.empty() ? "" : ", ") + t;
    lines.push_back("Lock-on: training targets only (" + tags + ").");
  }
  for (const WorldText& w : s.worldTexts)
    lines.push_back(w.speaker.empty() ? "Sign: \"" + w.text + "\"" : w.speaker + " says: \"" + w.text + "\"");
  for (const ScreenPanel& p : s.panels) lines.push_back(FormatPanel(p));
  if (s.dialogue.open) {
    std::string d = "Dialogue:";
    if (!s.dialogue.line.empty())
      d += " " + FormatLine(s.dialogue.speaker, s.dialogue.line) + (s.dialogue.typing ? " (typing)" : "");
    if (!s.dialogue.message.empty()) d += " " + s.dialogue.message;
    // A dialogue without buttons is marked "(tap)" instead.
    d += "  " + FormatButtons(s.dialogue.buttons) + (s.dialogue.buttons.empty() ? "(tap)" : "");
    lines.push_back(d);
  }
  // Compared with a threshold, not with zero, so a tiny scale such as 0.00001 also reads as
  // standing still. From 0.5 to 1.01 time counts as normal and gets no line.
  if (s.timeScale < 0.001f)
    lines.push_back("Time stands still.");
  else if (s.timeScale < 0.5f)
    lines.push_back("Time crawls.");
  else if (s.timeScale > 1.01f)
    lines.push_back("Time runs fast.");
  if (lines.empty()) lines.push_back("(nothing on screen)");
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace campus::app
