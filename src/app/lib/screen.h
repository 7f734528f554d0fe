#pragma once
// The terminal game's picture of the screen: what a person playing would see, read from the
// live scene. Generic for any game in the scene format: the open panels with their texts and
// the buttons one can press by their label, texts shown in the world near the player (signs,
// speech bubbles), the characters around, the named places; plus the campus game's own
// readings where it has them (cash, mission, countdown, dialogue box, marker and objective).
//
// A Screen holds copies (texts, paths, numbers), never pointers, so two of them can be compared
// after the scene has moved on.

#include <optional>
#include <string>
#include <vector>

namespace campus {
class Engine;
class SceneNode;
}  // namespace campus

namespace campus::app {

/// A button on screen, named by its label: the text of the TextLabel on the button or inside
/// it, else its node's name in words.
struct ScreenButton {
  std::string label;
  std::string path;
  bool interactable = true;
  bool operator==(const ScreenButton&) const = default;
};

/// One panel: a node whose children include shown texts or buttons.
struct ScreenPanel {
  std::string path;
  std::string title;
  std::vector<std::string> texts;
  std::vector<ScreenButton> buttons;
  bool operator==(const ScreenPanel&) const = default;
};

/// The dialogue box.
struct DialogueView {
  bool open = false;
  std::string speaker;  // as shown, e.g. "Dana:"
  std::string line;     // as typed so far
  std::string message;  // the objective message shown in the box, if any
  bool typing = false;
  std::vector<ScreenButton> buttons;
};

/// A character near the player.
struct PersonView {
  std::string name;
  std::string path;
  int health = 0;
  int maxHealth = 0;
  bool dead = false;
  bool hostile = false;
  float distance = 0;
  std::string direction;
};

/// A place relative to the player.
struct PlaceView {
  std::string name;
  float distance = 0;
  std::string direction;  // "north", "south-east", ... or "here"
};

/// A door or a trap near the player.
struct ThingView {
  std::string name;
  std::string state;
  std::string atWhat;  // what `where` leads to when not the thing itself ("its lever")
  std::string note;
  PlaceView where;
};

/// A text shown in the world near the player: a sign, or what a character says.
struct WorldText {
  std::string path;
  std::string speaker;  // the character's name for a speech bubble, else empty
  std::string text;
  bool operator==(const WorldText&) const = default;
};

/// Everything a person sees at one moment.
struct Screen {
  int scene = -1;
  double played = 0;  // real seconds since the start
  float timeScale = 1;
  std::vector<ScreenPanel> panels;
  DialogueView dialogue;
  std::vector<WorldText> worldTexts;
  // The player, when one is in the world.
  bool hasPlayer = false;
  bool hasBody = false;  // the player is a character with health and stamina
  int health = 0;
  int maxHealth = 0;
  bool dead = false;
  int stamina = 0;
  bool sprinting = false;
  bool blocking = false;
  bool seated = false;  // sitting on a seat
  std::vector<PersonView> people;
  std::vector<ThingView> things;  // doors and traps nearby
  std::optional<PlaceView> nearestPlace;
  std::optional<PlaceView> marker;
  std::optional<PlaceView> objective;
  // The campus game's progress, where it has it.
  std::optional<int> cash;
  std::optional<int> mission;
  std::string missionTitle;
  bool inMission = false;
  std::string timer;  // seconds left on a shown countdown, else empty
  // Scripted missions: the tutorial's finger (the label of the button it points at), the only
  // targets the lock-on takes during the tutorial, and the friend being escorted.
  std::string fingerOn;
  std::vector<std::string> lockOnOnly;
  std::optional<PersonView> escorted;
  bool missionPassedShown = false;
  bool missionFailedShown = false;
  bool downShown = false;

  /// Every button one could press now: the panels' and the dialogue box's.
  std::vector<ScreenButton> Buttons() const;
  const ScreenPanel* FindPanel(const std::string& path) const;
};

/// Characters, signs and speech bubbles this near the player are on the screen.
inline constexpr float kNearby = 12.f;

/// How much of the screen a reading takes in.
enum class ScreenReach {
  Everything,
  /// What is drawn (panels, the dialogue box, texts in the world, the status line) and the
  /// player's own figures, without the world around the player: no people, things, places,
  /// marker, objective or escorted friend.
  Shown,
};

/// Reads the screen of the running game.
Screen ReadScreen(Engine& engine, ScreenReach reach = ScreenReach::Everything);

/// A node name in words: "MissionComplete" → "Mission complete", "Gate_bully" → "Gate bully",
/// "Milo(Clone)" → "Milo".
std::string Humanize(const std::string& name);

/// The compass direction from one ground position to another (x east, z north), or "here"
/// within 1.5 m.
std::string Compass(float dx, float dz, float distance);

/// "12 m north", "here".
std::string Whereabouts(const PlaceView& p);

/// One line for a panel: its title, its texts and its buttons ("Offer: New mission · Overdue ·
/// Reward: 200  [Accept] [Not now]").
std::string FormatPanel(const ScreenPanel& panel);

/// "[Accept] [Not now (greyed out)]".
std::string FormatButtons(const std::vector<ScreenButton>& buttons);

/// A dialogue line as a person reads it: `Dana: "Welcome!"`.
std::string FormatLine(const std::string& speaker, const std::string& line);

/// What `look` prints: status, whereabouts, people, signs, panels, dialogue; several lines.
std::string DescribeScreen(const Screen& screen);

}  // namespace campus::app
