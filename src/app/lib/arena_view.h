#pragma once
// The terminal's view of a wave-kit arena (content/arena): the floor drawn as a grid of
// characters with the shown texts beside it, and the player's arena commands, which only call
// the operations of the arena's own components (the rules live there).

#include <string>
#include <vector>

namespace campus {
class Engine;
}

namespace campus::app {

/// The running scene is an arena: a turret builder on a generated floor.
bool IsArena(Engine& engine);

/// What `look` adds in an arena: a legend, the grid (top row first, columns and rows numbered
/// as the commands take them) and, beside it, every text shown on screen.
std::vector<std::string> DrawArena(Engine& engine);

/// "round 3 of 6 · turret 18/20 · supplies 4 · 5 enemies on the floor" (and "won" or "lost").
std::string ArenaStatus(Engine& engine);

/// The arena has been lost (the base turret fell) / won (every round survived).
bool ArenaLost(Engine& engine);
bool ArenaWon(Engine& engine);

/// Runs an arena command when `words` is one: `build C R`, `upgrade C R`, `pickup C R`,
/// `pickup all`. Returns false when it is not an arena command; otherwise `said` is what the
/// game answered and `ok` whether the action was carried out.
bool RunArenaCommand(Engine& engine, const std::vector<std::string>& words, std::string& said, bool& ok);

/// The help lines of the arena commands.
const char* ArenaHelp();

}  // namespace campus::app
