#pragma once
// `campus story export GAME OUT` and `campus story show FILE`: the story data file from the
// command line.

#include <ostream>
#include <string>

namespace campus::app {

/// Writes the game's story (every mission's conversations, as the game's scenes hold them) to
/// OUT in the story file format. 0 on success; 1 with a message on `err` otherwise.
int RunStoryExport(const std::string& game, const std::string& outFile, std::ostream& out, std::ostream& err);

/// Prints a story file: missions, conversations, speakers and texts; or the read error with its
/// byte offset (exit 1).
int RunStoryShow(const std::string& file, std::ostream& out, std::ostream& err);

}  // namespace campus::app
