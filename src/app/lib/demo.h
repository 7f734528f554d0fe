#pragma once
// `campus play --demo`: the bundled game plays itself through its first three missions from a
// fresh data folder, typing the same play commands a person would and narrating what changes,
// then sums up. Simulated time: it takes seconds.

#include <filesystem>
#include <iosfwd>
#include <string>

namespace campus::app {

/// The demo's play commands, one a line; "#" lines are the narration's headings.
const std::string& DemoScript();

/// The demo of `game`: the game's own demo.play when it has one (what a player would type,
/// one command a line), else DemoScript().
std::string DemoScriptFor(const std::string& game);

/// A data folder for one run: `given` when not empty (kept), else a fresh temporary folder
/// named after `prefix`, removed with this object.
class ScratchFolder {
 public:
  ScratchFolder(const std::filesystem::path& given, const std::string& prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool owned_ = false;
};

/// Plays `script` (DemoScript() for the demo) on `game` (empty: the bundled game) with a fresh
/// data folder: `dataDir` when given (it must not hold a game's store yet; it is kept), else a
/// temporary folder removed afterwards. Each step is printed as "> COMMAND" followed by what
/// changed; a step that cannot be carried out stops the demo. Ends with the line
/// "Demo over: N missions passed (...), M failed; cash C; T played in W s." Returns 0 when every
/// step worked and at least `missionsWanted` missions passed, else 1 (2 when the game cannot start).
/// In a wave-kit arena the summary is the arena's state instead, and the demo must end it won.
int RunDemo(const std::string& game, const std::filesystem::path& dataDir, std::ostream& out, const std::string& script,
            int missionsWanted = 3);

}  // namespace campus::app
