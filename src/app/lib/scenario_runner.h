#pragma once
// Runs scenarios: plain-text scripts that drive a game in simulated time (60 frames per real
// second unless `fps` says otherwise) and check what it does. The language is documented in
// docs/scenarios.md; every command and expectation is carried out here.

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/lib/script.h"

namespace campus {
class Engine;
}

namespace campus::app {

/// How a runner is set up by the command line.
struct RunnerOptions {
  /// The game run when the script names none; empty: the bundled game.
  std::string game;
  /// Where relative `store file` paths lie; empty: the current folder.
  std::filesystem::path dataDir;
  /// The store file used unless the script says `store` (empty: an in-memory store).
  std::optional<std::filesystem::path> storeFile;
  /// Where the analytics SDK appends the events it receives, if anywhere.
  std::optional<std::filesystem::path> analyticsOut;
  /// Console use: print "ok" for each expectation that holds.
  bool reportPasses = false;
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
