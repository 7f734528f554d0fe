/*
 * Plays a list of typed commands on a fresh game and judges the outcome. RunDemo takes its data
 * folder from a ScratchFolder, refuses one that already holds a store file, then starts a
 * PlaySession there and feeds it the script line by line, echoing each line before its effects.
 * The session's narrator and a last look at the screen supply the closing summary, and the exit
 * status combines failed steps with what was achieved. DemoScriptFor picks the text to play, with
 * DemoScript as the fallback.
 */
#include "app/lib/demo.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <random>
#include <sstream>

#include "app/lib/arena_view.h"
#include "app/lib/game_locator.h"
#include "app/lib/play_session.h"
#include "platform/engine/engine.h"

namespace campus::app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kStoreFile = "store.sqlite3";

// Rounds to whole seconds before splitting, so the seconds part stays below 60: 59.6 becomes 60
// and prints "1 min 00 s", not "0 min 60 s".
std::string Clock(double seconds) {
  const long total = static_cast<long>(seconds + 0.5);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld min %02ld s", total / 60, total % 60);
  return buf;
}

}  // namespace

// Only settles the path; RunDemo creates the folder. A given path leaves owned_ false, which is
// what keeps the destructor from deleting a player's folder.
ScratchFolder::ScratchFolder(const fs::path& given, const std::string& prefix) {
  if (!given.empty()) {
    path_ = given;
    return;
  }
  // The process id and a random number keep runs at the same time from sharing a folder.
  std::random_device rd;
  path_ = fs::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  owned_ = true;
}

// The error_code overload reports a failed removal through ec instead of throwing out of a
// destructor; leftovers are then simply left behind.
ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  if (owned_) fs::remove_all(path_, ec);
}

// An empty name goes straight to DemoScript() without looking for a file. A demo.play that cannot
// be opened or fails while being read also falls back, but one that is merely empty is returned as
// an empty script.
std::string DemoScriptFor(const std::string& game) {
  if (!game.empty()) {
    std::ifstream in(ResolveGameFolder(game) / "demo.play", std::ios::binary);
    if (in) {
      std::ostringstream text;
      text << in.rdbuf();
      if (!in.bad()) return text.str();
    }
  }
  return DemoScript();
}

const std::string& DemoScript() {
  // Built once and kept for the whole run, so the returned reference stays valid. The commands
  // depend on their order: each acts on the state the earlier ones left, and the "wait until"
  // lines hold the script until the game has caught up.
  static const std::string script = R"(# The loading screen sets up a fresh game; then the main menu opens.
look
wait until play
# Once a day the daily bonus opens over the menu: today's box pays its prize.
press day 1
press close
# A fresh game starts mission 1 at once, the tutorial. Its cutscene first: skip it, then OK.
press play
skip
wait 2
press ok
tap all
# Dana's spots, one after another.
go objective
tap all
go objective
tap all
go objective
tap all
look
# The finger points at one control after another; each press moves it on (and Dana explains).
press try: attack
tap all
press try: heavy attack
tap all
press try: jump
tap all
press try: sprint
tap all
press try: block
tap all
press try: lock on
press ready
look
# The map spot at North Gate: the bullies, the training targets.
go objective
tap all
attack 3
wait until passed
press continue
# Mission 2 waits at its marker by the cafeteria.
look
go marker
press accept
skip
wait 2
press ok
tap all
go objective
tap all
wait 1.5
attack 8
wait until passed
press continue
# Mission 3 runs against the clock. The first time we dawdle at the cafeteria and the library closes.
go marker
press accept
skip
wait 2
press ok
tap all
go cafeteria
wait until failed
press continue
# The retry: the library door, the shelf, then back to Milo at the Science Lab.
go marker
press accept
sprint
go objective
go objective
go objective
wait until passed
press continue
look
)";
  return script;
}

int RunDemo(const std::string& game, const fs::path& dataDir, std::ostream& out, const std::string& script,
            int missionsWanted) {
  const auto wallStart = std::chrono::steady_clock::now();
  ScratchFolder folder(dataDir, "campus-demo");
  std::error_code ec;
  // Checked before anything is created, so an existing game is never played over. If the check
  // itself fails it reads as "no store", and create_directories below gets to report the problem.
  if (fs::exists(folder.path() / kStoreFile, ec)) {
    out << "campus play --demo: " << folder.path().string() << " already holds a game (" << kStoreFile
        << "); the demo starts from a fresh data folder, give it an empty one\n";
    return 2;
  }
  fs::create_directories(folder.path(), ec);
  if (ec) {
    out << "campus play --demo: cannot make the data folder " << folder.path().string() << ": " << ec.message() << "\n";
    return 2;
  }

  RunnerOptions options;
  options.game = game;
  options.dataDir = folder.path();
  options.storeFile = folder.path() / kStoreFile;
  int status = 0;
  {
    // The folder is declared before the session and so outlives it on every return path: the store
    // file's folder is removed only after the session has ended.
    PlaySession session(options, out);
    std::string error;
    if (!session.Start(error)) {
      out << "campus play --demo: " << error << "\n";
      return 2;
    }
    out << "campus demo: the game plays itself. Each step is what a player would type, then what changed.\n";
    std::size_t start = 0;
    int lineNo = 0;
    while (start < script.size()) {
      std::size_t end = script.find('\n', start);
      // A last line without a newline runs to the end of the text. For "look\nquit" the second
      // pass has end 9 and start 10, past the size of 9, and the loop ends.
      if (end == std::string::npos) end = script.size();
      const std::string line = script.substr(start, end - start);
      start = end + 1;
      // Blank and heading lines count too, so the step number in a failure message is the line
      // number in the script.
      ++lineNo;
      if (line.find_first_not_of(" \t") == std::string::npos) continue;
      if (line[line.find_first_not_of(" \t")] == '#') {
        out << "\n" << line << "\n";
        continue;
      }
      out << "> " << line << "\n";
      if (session.Run(line) != PlayOutcome::Done) {
        out << "Demo stopped: step " << lineNo << " (" << line << ") could not be carried out.\n";
        status = 1;
        break;
      }
      // A game that ends early is not a failed step; the checks after the loop decide the status.
      if (session.over()) break;
    }

    const Narrator& n = session.narrator();
    std::string names;
    for (std::size_t i = 0; i < n.passedNames().size(); ++i) names += (i ? ", " : "") + n.passedNames()[i];
    const Screen s = session.Look();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    char wallText[32];
    std::snprintf(wallText, sizeof wallText, "%.1f s", wall);
    // An arena is judged by being won, and missionsWanted plays no part. A status of 1 from a
    // failed step stays even then.
    if (Engine* e = session.engine(); e && IsArena(*e)) {
      out << "\nDemo over: " << ArenaStatus(*e) << "; " << Clock(s.played) << " played in " << wallText << ".\n";
      if (!ArenaWon(*e)) status = 1;
      out.flush();
      return status;
    }
    out << "\nDemo over: " << n.missionsPassed() << (n.missionsPassed() == 1 ? " mission" : " missions") << " passed"
        << (names.empty() ? "" : " (" + names + ")") << ", " << n.missionsFailed() << " failed; cash "
        << s.cash.value_or(0) << "; " << Clock(s.played) << " played in " << wallText << ".\n";
    if (n.missionsPassed() < missionsWanted) status = 1;
  }
  out.flush();
  return status;
}

}  // namespace campus::app
