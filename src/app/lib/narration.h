#pragma once
// Tells a person what changed on screen: panels opened and closed, texts that changed, the
// dialogue's lines once fully typed, cash won, missions begun, passed and failed, health, hits.
//
// Two halves: `Observe` runs every frame on a small probe of the game (so a line typed or a
// mission passed in the middle of a long walk is not missed, and missions are counted), `Diff`
// compares the whole screen before and after a command.

#include <optional>
#include <string>
#include <vector>

#include "app/lib/screen.h"

namespace campus {
class Engine;
}

namespace campus::app {

/// The little that is read every frame.
struct FrameProbe {
  bool dialogueOpen = false;
  std::string speaker;
  std::string line;
  bool typing = false;
  bool passShown = false;
  bool failShown = false;
  bool inMission = false;
  std::optional<int> mission;
  std::string missionTitle;
};

/// Reads the probe of the running game; the mission's number and title only with `progress`
/// (they come from the store).
FrameProbe ReadProbe(Engine& engine, bool progress = true);

/// What the narration has seen so far, and the counts the demo summary reports.
class Narrator {
 public:
  /// Notes what happened since the last probe: a line fully typed (once), a mission begun,
  /// passed or failed. The narration lines go to `out`.
  void Observe(const FrameProbe& probe, std::vector<std::string>& out);
  /// Whether `probe` shows a mission turn that `Observe` will name (then read it with progress).
  bool NeedsProgress(const FrameProbe& probe) const;

  /// The visible changes from `before` to `after`, one line each, in a fixed order: panels
  /// closed, opened and changed; the end of a conversation; cash, mission and countdown;
  /// health; hits on the characters around; new signs and speech; time stopping or running.
  std::vector<std::string> Diff(const Screen& before, const Screen& after) const;

  int missionsPassed() const { return passed_; }
  int missionsFailed() const { return failed_; }
  /// Titles (or "mission N") of the missions passed, in order.
  const std::vector<std::string>& passedNames() const { return passedNames_; }
  /// Whether `Observe` saw a mission pass (or fail) since `MarkPoint`.
  bool passedSinceMark() const { return passed_ > passedAtMark_; }
  bool failedSinceMark() const { return failed_ > failedAtMark_; }
  void MarkPoint() {
    passedAtMark_ = passed_;
    failedAtMark_ = failed_;
  }

 private:
  static std::string MissionName(const FrameProbe& p);

  bool seen_ = false;
  FrameProbe last_;
  std::string lastLine_;  // speaker + line narrated last
  int passed_ = 0;
  int failed_ = 0;
  int passedAtMark_ = 0;
  int failedAtMark_ = 0;
  std::vector<std::string> passedNames_;
};

}  // namespace campus::app
