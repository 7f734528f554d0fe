#pragma once
// What the terminal game knows about the campus game in particular: which nodes of the screen
// have a role (the HUD, the gameplay controls, the countdown, the dialogue box, the result
// panels), the player's cash and current mission, and where the mission marker and the current
// objective are. Everything reads the game's own singletons; in a game without them every
// reading is empty and the screen is read generically.
//
// The pointers are valid for the frame in which they were read, never longer.

#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace campus {
class Engine;
class SceneNode;
class TextLabel;
}  // namespace campus

namespace campus::app {

/// The campus game's screen roles and progress, as they stand now.
struct GameReadings {
  const SceneNode* hudRoot = nullptr;      // the HUD's own node
  std::vector<const SceneNode*> controls;  // gameplay controls, hidden during talks
  const TextLabel* timerLabel = nullptr;   // countdown seconds
  const SceneNode* dialogueBox = nullptr;  // the dialogue box
  const TextLabel* speaker = nullptr;      // its speaker's name ("Dana:")
  const TextLabel* line = nullptr;         // its line, typed in character by character
  const TextLabel* message = nullptr;      // its objective message
  bool typing = false;                     // a line is being typed
  const SceneNode* passPanel = nullptr;    // "mission complete"
  const SceneNode* failPanel = nullptr;    // "mission failed"
  const SceneNode* downPanel = nullptr;    // the level's failure panel (the player is down)
  std::optional<int> cash;                 // store key "CASH"
  std::optional<int> mission;              // the current mission (store key CURRENTLEVEL1)
  std::string missionTitle;                // its title in the mission catalogue
  bool inMission = false;                  // a mission has been accepted and not ended
  const SceneNode* actionButton = nullptr;  // the HUD's Use button (shown at a lever)
  const SceneNode* sitButton = nullptr;     // the Sit / Stand button (shown at a seat)
  bool seated = false;                      // the player sits on a seat
};

/// Reads the roles and progress above (empty where the game lacks the component). Without
/// `progress` the store and the catalogue are not read (cash, mission and title stay empty):
/// cheap enough for every frame.
GameReadings ReadGame(Engine& engine, bool progress = true);

/// Whether the node is shown: alive, active in the hierarchy.
bool Shown(const SceneNode* node);

/// The middle of a trigger volume: its trigger collider's centre in the world (the node's
/// position without a collider).
glm::vec3 VolumeCentre(const SceneNode& volume);

/// The armed mission marker (a trigger volume), or nullptr when none is armed.
SceneNode* CurrentMarker(Engine& engine);

/// The trigger volume the running mission stage waits for, or nullptr (no mission, or a stage
/// that is not about reaching a place).
SceneNode* CurrentObjective(Engine& engine);

/// How a person calls an objective volume: its name without the game's objective prefix, in words.
std::string ObjectiveName(const SceneNode& volume);

/// The node whose children are the named places of the world (`/World/Landmarks`, else the
/// first node named "Landmarks"), or nullptr.
SceneNode* LandmarksRoot(Engine& engine);

/// A door or a trap in the world, as a person sees it.
struct ThingReading {
  std::string name;     // "Door (shortcut)", "Spike trap (basement)"
  std::string state;    // "closed", "opening, open in 1.5 s", "up, sinking in 1.2 s"
  std::string atWhat;   // what stands at `at` when not the thing itself ("its lever")
  std::string note;     // more to know (a trap's rhythm)
  glm::vec3 at{0.f};    // where it is used (a door: its lever; a trap: the spikes)
  glm::vec3 also{0.f};  // a second place it counts as near (a door: the door itself)
};

/// The pulley doors and spike traps of the scene.
std::vector<ThingReading> ReadThings(Engine& engine);

/// The scripted parts of a mission as a player sees them.
struct ScriptedReadings {
  const SceneNode* cutscene = nullptr;   // the cutscene playing now
  const SceneNode* fingerOn = nullptr;   // the button the tutorial's finger points at
  std::vector<std::string> lockOnOnly;   // the lock-on's targets while the tutorial narrows them
  const SceneNode* escorted = nullptr;   // the friend being escorted (alive, shown)
};

/// Reads the cutscene, the tutorial's finger and lock-on, and the escorted friend.
/// Without `escort` the escorted friend is not looked for (a walk over the scene).
ScriptedReadings ReadScripted(Engine& engine, bool escort = true);

/// Taps the dialogue box (fast-forwards the line being typed or shows the next one). False with
/// a reason when there is no dialogue to tap.
bool TapDialogue(Engine& engine, std::string& why);

}  // namespace campus::app
