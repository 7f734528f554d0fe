#pragma once
// The terminal game: `campus play`. A person types what they would do on a phone (look at the
// screen, press a button by its label, walk somewhere, attack, tap the dialogue box, wait) and
// reads what changed. Every scenario command works too, for power users (node paths and all).
//
// Play commands (one a line):
//   look                      what the screen shows
//   press LABEL               press a shown button by its label ("press accept"; "PANEL/LABEL"
//                             when two panels have the label; a /path presses by node path)
//   go PLACE | go marker | go objective | go X Z
//                             walk to a named place, the current mission marker, the place
//                             the current mission stage waits for, or a point of the ground
//                             (x east, z north); plain `go` lists the places
//   go checkpoint             in a foot race, run to the next checkpoint (plain `go` too)
//   drive | drive X Z         in a car race, drive to the next checkpoint (or to a point) at
//                             full throttle
//   brake                     brake the car to a stop
//   steer DIRECTION | steer stop
//                             hold the stick towards north, north-east, ... (time passes with
//                             wait, or by itself in a real-time front end); stop lets go
//   attack [N]                the weak attack, N times
//   sprint | block            start or stop sprinting, blocking
//   jump
//   use                       press the HUD's Use button: at a lever, pull it and watch the door
//                             open or close
//   sit | stand               sit down on the seat in front of you; get up again
//   tap [all]                 tap the dialogue box (all: through the whole conversation)
//   wait SECONDS              let time pass
//   wait until passed | failed | typed | TEXT
//                             let time pass until a mission passes or fails, a line is fully
//                             typed, or TEXT shows on screen (at most 300 s)
//   help [scenario] | quit
//
// Time is simulated at 60 frames per second; nothing sleeps. A real-time front end (the web
// view) paces the frames through the frame hook and lets frames pass between commands (Idle).

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/lib/narration.h"
#include "app/lib/scenario_runner.h"
#include "app/lib/screen.h"

namespace campus {
class Engine;
}

namespace campus::app {

struct RaceReading;

/// What one typed line did.
enum class PlayOutcome {
  Done,    // carried out
  Refused  // could not be carried out (not on screen, no such place, a wait that ran out, ...)
};

/// One game being played from the terminal.
class PlaySession {
 public:
  static constexpr double kFps = 60;
  /// The longest `wait until` waits, in seconds.
  static constexpr double kLongestWait = 300;

  PlaySession(RunnerOptions options, std::ostream& out);
  ~PlaySession();
  PlaySession(const PlaySession&) = delete;

  /// Starts the game (build index 0). False with a reason.
  bool Start(std::string& error);

  /// Runs one line and prints what changed, each line indented by two blanks. Lines the player
  /// typed are counted (messages of scenario commands name them "console:N"); others are not.
  PlayOutcome Run(const std::string& line, bool typed = true);

  /// At the start: when the screen says it is loading, lets the loading finish (as the game
  /// does on its own) and prints what changed.
  void WaitOutLoading();

  /// `quit` was typed or the game asked to quit.
  bool over();
  Engine* engine();
  const Narrator& narrator() const { return narrator_; }
  /// The screen as it is now.
  Screen Look();

  /// Called after every frame the session runs. A real-time front end paces and shows the
  /// frames here; when it returns true a command is waiting, and the running one stops early
  /// (a walk stops where it is, a wait ends).
  void SetFrameHook(std::function<bool()> hook) { frameHook_ = std::move(hook); }
  /// Lets one frame pass with nothing typed and prints what it showed (a mission passed, a
  /// line typed), as the lines of a command are printed.
  void Idle();

 private:
  struct Command;
  using Handler = PlayOutcome (PlaySession::*)(const Command&);

  PlayOutcome Dispatch(const Command& c);
  PlayOutcome CmdLook(const Command& c);
  PlayOutcome CmdPress(const Command& c);
  PlayOutcome CmdSkip(const Command& c);
  PlayOutcome CmdGo(const Command& c);
  PlayOutcome GoCheckpoint(const RaceReading& race);
  PlayOutcome CmdDrive(const Command& c);
  PlayOutcome CmdBrake(const Command& c);
  PlayOutcome CmdAttack(const Command& c);
  PlayOutcome CmdSprintBlock(const Command& c);
  PlayOutcome CmdJump(const Command& c);
  PlayOutcome CmdUse(const Command& c);
  PlayOutcome CmdSitStand(const Command& c);
  PlayOutcome CmdSteer(const Command& c);
  PlayOutcome CmdTap(const Command& c);
  PlayOutcome CmdWait(const Command& c);
  PlayOutcome CmdHelp(const Command& c);
  PlayOutcome Scenario(const Command& c);

  /// One frame, watched by the narration. False once a scene failed to load, or when the
  /// frame hook asked the running command to stop.
  bool Tick();
  /// Runs frames for `seconds`; false when a scene failed to load.
  bool Advance(double seconds);
  /// After an action: a quarter of a second, then while the screen says it is loading (at most
  /// 10 s), then until a line being typed is complete.
  void Settle();
  /// Whether a shown text says "loading".
  bool ShowsLoading();
  /// Taps the dialogue box once and lets the next line type in. False with a reason.
  bool TapOnce(std::string& why);
  PlayOutcome Refuse(std::string reason);
  /// Why the gameplay controls cannot be used now (hidden during a conversation or behind a
  /// result panel), or an empty text.
  std::string ControlsHidden();
  void Say(std::string line) { said_.push_back(std::move(line)); }

  std::ostream& out_;
  ScenarioRunner runner_;
  Narrator narrator_;
  std::vector<std::string> said_;    // the command's own report
  std::vector<std::string> events_;  // what the frames showed, in order
  std::string loadFailure_;
  int lineNo_ = 0;
  bool saving_ = true;
  std::function<bool()> frameHook_;
  bool interrupted_ = false;  // the frame hook asked the running command to stop  // whether saving worked after the last command, as the player was told
};

}  // namespace campus::app
