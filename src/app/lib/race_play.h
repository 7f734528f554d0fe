#pragma once
// What the terminal game knows about a race being run: the player's place among the racers, the
// checkpoint to make for next (where it lies from the player and how far), and the speeds. It
// reads the races' own components (the car race's ranking, the foot race's controller); with no
// race on, there is nothing to read.

#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace campus {
class Engine;
class SceneNode;
class VehicleController;
}  // namespace campus

namespace campus::app {

/// A race as the player sees it now.
struct RaceReading {
  enum class Kind { Foot, Car } kind = Kind::Foot;
  int place = 1;    // 1-based
  int racers = 1;
  int checkpoint = 0;   // number of the next checkpoint, 1-based; 0 when the race is over
  int checkpoints = 0;  // how many there are
  const SceneNode* next = nullptr;  // the next checkpoint's node
  const SceneNode* racer = nullptr;  // the node racing for the player (the player, or its car)
  VehicleController* car = nullptr;  // the player's car in a car race
  float speed = 0;                   // the player's speed, metres per second
  std::string rival;                 // a line about the rival(s), or empty
  bool finished = false;             // the result is shown or the mission has ended
};

/// The race on now, or nothing.
std::optional<RaceReading> ReadRace(Engine& engine);

/// "1st", "2nd", "3rd", "4th", …
std::string Ordinal(int n);

/// Eight-point compass direction from `from` to `to` on the ground (x east, z north): "north",
/// "south-west", …; "here" when they coincide.
std::string Compass(const glm::vec3& from, const glm::vec3& to);

/// The lines `look` adds during a race: place, next checkpoint with distance and direction,
/// speed.
std::vector<std::string> DescribeRace(const RaceReading& race);

}  // namespace campus::app
