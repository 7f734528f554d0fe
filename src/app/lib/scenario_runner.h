#pragma once
// Runs scenarios: plain-text scripts that drive a game in simulated time (60 frames per real
// second unless `fps` says otherwise) and check what it does. Every command and expectation of
// the scenario language (DESIGN.md, "Scenarios") is carried out here. How this runner reads
// the points the language leaves open:
//
// - The game starts (build index 0 loaded) at the first command that needs it, so `game`,
//   `store`, `seed` and `fps` may come first; `game` and `store` after the start are errors.
//   A relative `game DIR` is looked for in the current folder, then in the source tree.
// - A relative `store file PATH` lies in the data folder, which is also the engine's
//   persistentDataPath (`--data-dir`; without it a scratch folder removed afterwards). A damaged store file is reported ("note:")
//   and the run goes on with the fresh store beside it.
// - `wait S` runs ceil(S × fps) frames; `frames N` and `wait` run at most 100000000 frames.
// - Values: numbers, true/false, null, "texts", /paths (bare or quoted where a PATH is
//   expected), assets kind:NAME, enumeration names as bare words. `setkey K 1.5` (a number
//   with a point or exponent), `setkey K 1.5f` and `setkey K 1 f` write floats.
// - `expect field` compares numbers within 1e-4, references by what they name (a plain node
//   path matches a component on that node), texts and booleans exactly (== and != only).
//   `expect timescale` compares within 1e-6 (0.00001 is a timeScale in use); `expect scene`
//   and `expect timescale` take an optional OP before the value.
// - A missing node or component in an expectation is a failure ("got no node at ..."); in a
//   command it is a script error. A script error stops the run; a scene load that fails
//   during the run is a script error with the scene file's message.
// - The log cursor starts at the first line the run writes; the event cursor at the first
//   event after the start. A failed `expect log` says whether the line came before the cursor.
// - `print PATH` prints the node and its subtree as DumpNode does.
//
// Additions to the language (all optional):
// - `needs type NAME...` / `needs analytics`: the run is skipped ("skipped: ...", exit 77)
//   in a build without those component types or without the analytics SDK.
// - `look` prints the scene index, time and every visible text and button; `help` the
//   commands (the console's own, also allowed in scripts).
// - A JSON array or object may be written as one value (`[300, 40]`, `{"id": 1}`), blanks and
//   quoted strings inside included, for `set` and `expect field`.
// - `call PATH SceneNode.SetActive false` calls the node's own operations.
//
// Services: when the game's deployment names a "services" folder that exists, the start serves
// it on a free loopback port (unless offline) and points every configuration server and the
// connectivity probe that `deploy` does not set at it. HTTP requests settle before each frame
// goes on, so a request completes in the frame after it was sent. `offline` / `online` switch
// every request to failing at network level and back; `expect request` / `expect norequest`
// read the finished requests (URLs without their "random" parameter) with their own cursor.

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/lib/script.h"

namespace campus {
class Engine;
}

namespace campus::app {

/// How a runner is set up by the command line.
struct RunnerOptions {
  /// The game run when the script names none; empty: the bundled game.
  std::string game;
  /// The data folder: the engine's persistentDataPath and where relative `store file` paths
  /// lie. Empty: a scratch folder made for the run and removed with the runner.
  std::filesystem::path dataDir;
  /// The store file used unless the script says `store` (empty: an in-memory store).
  std::optional<std::filesystem::path> storeFile;
  /// Where the analytics SDK appends the events it receives, if anywhere.
  std::optional<std::filesystem::path> analyticsOut;
  /// Console use: print "ok" for each expectation that holds.
  bool reportPasses = false;
  /// Every HTTP request fails at network level from the start, and no services are served.
  bool offline = false;
  /// Deployment entries set for the run (KEY, URL), over the game's own and the served ones.
  std::vector<std::pair<std::string, std::string>> deploy;
};

/// What one line did.
enum class LineOutcome { Done, Passed, Failed, Error, Skipped };

/// Runs scenario lines against one game session.
class ScenarioRunner {
 public:
  static constexpr int kExitPassed = 0;
  static constexpr int kExitFailed = 1;
  static constexpr int kExitError = 2;
  static constexpr int kExitSkipped = 77;

  ScenarioRunner(RunnerOptions options, std::ostream& out);
  ~ScenarioRunner();
  ScenarioRunner(const ScenarioRunner&) = delete;

  /// Runs a whole script: every line is checked first and nothing runs when any is malformed;
  /// then the lines run in order up to the first script error. Failures print
  /// "FILE:LINE: expected ..., got ...", errors "FILE:LINE: error: ...", and the run ends with
  /// "N passed, N failed". Returns kExitPassed, kExitFailed, kExitError or kExitSkipped.
  int RunScript(const std::string& text, const std::string& fileLabel);

  /// Runs one line (the console): its outcome, with failures and errors printed.
  LineOutcome RunLine(const std::string& text, const std::string& fileLabel, int lineNo);

  /// Starts the game now (otherwise the first command that needs it does). False with a reason.
  bool Start(std::string& error);
  /// The running engine, or nullptr before the start.
  Engine* engine();

  int passed() const;
  int failed() const;
  /// "N passed, N failed".
  std::string Summary() const;
  /// `quit` was run (the console ends there).
  bool quitRequested() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace campus::app
