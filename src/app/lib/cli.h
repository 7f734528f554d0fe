#pragma once
// The `campus` command: play a game in the terminal, run a scenario, dump a game's live tree.
//
//   campus play [GAME] [--demo] [--data-dir DIR] [--deploy KEY=URL]... [--offline]
//                                                   (demo.h: the game plays itself)
//   campus run [GAME] --script FILE [--data-dir DIR] [--analytics-out FILE] [--verbose]
//              [--deploy KEY=URL]... [--offline]
//   campus services serve DIR [--port N]            (the maker's server from a folder)
//   campus dump [GAME] [--at PATH] [--after SECONDS]
//   campus view [GAME] [--port N] [--demo] [--data-dir DIR]   (web_view.h: the game in a browser)
//   campus doc-types [--write FILE | --check FILE]   (hidden: the component reference)
//
// GAME defaults to the bundled content/campus (see game_locator.h for where it is looked for).

#include <filesystem>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace campus::app {

/// How a run reaches the maker's services: deployment entries set on the command line, and
/// whether it plays offline (no served folder, every request failing).
struct ServiceOptions {
  std::vector<std::pair<std::string, std::string>> deploy;
  bool offline = false;
};

/// `--deploy KEY=URL` entries into `out`; false with the malformed entry.
bool ParseDeploy(const std::vector<std::string>& entries, ServiceOptions& out, std::string& error);

/// `campus services serve`: serves the folder on 127.0.0.1 until SIGINT or SIGTERM.
int RunServicesServe(const std::string& dir, int port, std::ostream& out, std::ostream& err);

/// The data folder: $XDG_DATA_HOME/campus, else ~/.local/share/campus, else ./campus-data.
std::filesystem::path DefaultDataDir();

/// The terminal game (play_session.h): reads play commands, and scenario commands for power
/// users, line by line from `in` until end of input or `quit`, printing what changed after each.
/// The data folder holds the store file. Returns the process exit status.
int RunConsole(const std::string& game, const std::filesystem::path& dataDir, std::istream& in, std::ostream& out,
               bool prompt, const ServiceOptions& services = {});

/// `campus dump`: the live tree (or the node at `at`) as JSON after `afterSeconds` of frames.
int RunDump(const std::string& game, const std::string& at, double afterSeconds, std::ostream& out, std::ostream& err);

/// `campus doc-types`: print the component tables, or write / check them in a document.
int RunDocTypes(const std::string& writeFile, const std::string& checkFile, std::ostream& out, std::ostream& err);

/// The whole command line. Returns the process exit status.
int Main(int argc, char** argv);

}  // namespace campus::app
