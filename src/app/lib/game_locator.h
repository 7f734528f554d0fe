#pragma once
// Finds game folders: the bundled game `content/campus` when none is named, and relative names
// given on the command line or in scenarios.
//
// The bundled game is looked for, first match wins:
//   1. $CAMPUS_CONTENT_DIR/campus, when the variable is set;
//   2. beside the executable and above it: EXE_DIR/content/campus, EXE_DIR/../content/campus,
//      ... up to the filesystem root (a build folder inside the source tree finds the tree's);
//   3. EXE_DIR/../share/campus/content/campus (an installed layout);
//   4. the source tree this program was built from.
// A candidate counts only when it holds a game.json.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace campus::app {

/// The folder holding the running executable (from /proc/self/exe), or empty.
std::filesystem::path ExecutableDir();

/// The source tree this program was built from (where src/app/lib/game_locator.cpp was).
std::filesystem::path SourceTreeRoot();

/// Every place the bundled game is looked for, in order.
std::vector<std::filesystem::path> BundledGameCandidates();

/// The bundled game folder, or nothing (then `tried` lists the places looked at).
std::optional<std::filesystem::path> FindBundledGame(std::vector<std::filesystem::path>* tried = nullptr);

/// A game named by the user: an absolute path as it is; a relative one against the current
/// folder, else against the source tree root (so "tests/games/mini" works from anywhere).
std::filesystem::path ResolveGameFolder(const std::string& name);

}  // namespace campus::app
