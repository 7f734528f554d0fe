/*
 * Plays the game from typed lines and tells the player what came of them. Run splits a line into
 * words, takes a picture of the screen, lets Dispatch pick a handler, and prints what the handler
 * said, what the narrator noticed frame by frame, and how the screen differs afterwards. Handlers
 * let time pass through Tick, directly or by way of Advance, Settle and the hooks they give to the
 * walking and driving code. Tick also records a failed scene load and an interruption, which the
 * loops watch for to stop early. said_, events_ and interrupted_ belong to one command and are
 * reset before the next.
 */
#include "app/lib/play_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <set>

#include "app/lib/arena_view.h"
#include "app/lib/game_readings.h"
#include "app/lib/label_match.h"
#include "app/lib/player_lookup.h"
#include "app/lib/race_driver.h"
#include "app/lib/race_play.h"
#include "app/lib/script.h"
#include "app/lib/walker.h"
#include "game/world/interactables.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/packages/melee.h"
#include "platform/packages/melee_input.h"
#include "platform/packages/third_person.h"
#include "platform/packages/vehicle.h"
#include "platform/world/tween.h"

namespace campus::app {

namespace {

// Time given to the game after an action, so that its effects are on the screen before the
// comparison. CmdUse also takes it as the limit for a lever to answer.
constexpr double kSettleSeconds = 0.25;
// Upper limits in seconds for a line still being typed and for a loading screen; past them the
// command ends anyway instead of hanging.
constexpr double kLongestLine = 15;
constexpr double kLongestLoading = 10;
// Ends "tap all" when a conversation does not close by itself.
constexpr int kMostTaps = 200;
// Reading the screen is much more work than reading a probe, so loops that look for panels or
// texts do it on one frame in six.
constexpr int kScreenCheckFrames = 6;
// Arrival distances in metres. A trigger volume needs a closer approach than a named place, since
// the player has to be inside it for it to react.
constexpr float kArriveAtPlace = 1.0f;
constexpr float kArriveInVolume = 0.3f;
constexpr float kArriveAtPoint = 0.5f;

const char* const kPlayHelp =
    "What you can do (one command a line; words are not case-sensitive):\n"
    "  look                      see what is on the screen\n"
    "  press LABEL               press a button by its label, e.g. press play, press accept\n"
    "                            (PANEL/LABEL when two panels have it, e.g. press mission failed/continue)\n"
    "  go PLACE                  walk to a place, e.g. go north gate, go cafeteria (go alone lists them)\n"
    "  go marker                 walk to the current mission's marker (step in to be offered the mission)\n"
    "  go objective              walk to where the current mission stage wants you\n"
    "  go checkpoint             in a foot race: run to the next checkpoint (plain go does too)\n"
    "  drive                     in a car race: drive to the next checkpoint at full throttle\n"
    "  drive X Z                 drive the car to that point on the map\n"
    "  brake                     in a car race: brake to a stop\n"
    "  go X Z                    walk to a point of the ground (x east, z north, in metres)\n"
    "  steer DIRECTION           hold the stick towards north, north-east, ...; steer stop lets go\n"
    "  attack [N]                punch (N times)\n"
    "  sprint, block             start or stop sprinting / blocking\n"
    "  jump\n"
    "  use                       press Use: at a lever, pull it and watch its door open or close\n"
    "  sit, stand                sit down on the bench in front of you; get up again\n"
    "  tap [all]                 tap the dialogue box: next line (all: the whole conversation)\n"
    "  skip                      speed up the cutscene playing (the same as press skip)\n"
    "  wait SECONDS              let time pass\n"
    "  wait until passed|failed|typed|TEXT\n"
    "                            let time pass until a mission passes or fails, a line is typed, or TEXT shows\n"
    "  offline, online           the device loses its network / has it back\n"
    "  help scenario             the scenario commands (node paths, expectations) for power users\n"
    "  quit\n";

// The words Dispatch passes on to the scenario runner once its own table and the arena have
// declined them. Words in both lists, such as wait, reach the runner this way when they are typed
// in quotes.
const std::set<std::string>& ScenarioCommands() {
  static const std::set<std::string> names = {
      "game",  "store", "seed", "clock",  "fps",    "needs",  "frames",   "wait", "press", "call",  "set",  "enter", "leave",
      "place", "show",  "hide", "setkey", "delkey", "relaunch", "quit", "pause", "print", "look", "help",  "expect",
      "drive", "offline", "online",
  };
  return names;
}

// One decimal below ten seconds, none from there on: 1.5 gives "1.5 s" and 12.4 gives "12 s".
std::string Seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, s < 10 ? "%.1f s" : "%.0f s", s);
  return buf;
}

std::string Metres(float m) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f m", static_cast<double>(m));
  return buf;
}

// The query must be normalized already. An empty one is turned down first, because find would
// report it in any text.
bool ContainsNormalized(const std::string& text, const std::string& normalizedQuery) {
  return !normalizedQuery.empty() && NormalizeName(text).find(normalizedQuery) != std::string::npos;
}

}  // namespace

// One line, raw and split. The raw line matters as much as the words, since Scenario passes it to
// the runner unchanged; a Command built in code for that purpose must fill in both.
struct PlaySession::Command {
  std::string line;
  std::vector<Token> tokens;
  // Does not check the index, so callers look at size() first. Word 0 exists in handlers because
  // Run returns early on a line without words.
  const std::string& word(std::size_t i) const { return tokens[i].text; }
  std::size_t size() const { return tokens.size(); }
  /// The words from `from` on, joined by blanks.
  std::string Rest(std::size_t from) const {
    std::string out;
    for (std::size_t i = from; i < tokens.size(); ++i) out += (out.empty() ? "" : " ") + tokens[i].text;
    return out;
  }
};

PlaySession::PlaySession(RunnerOptions options, std::ostream& out) : out_(out), runner_(std::move(options), out) {}

PlaySession::~PlaySession() = default;

// The first probe is noted and its lines dropped, so that whatever is already true when the game
// comes up is not told as news with the first command.
bool PlaySession::Start(std::string& error) {
  if (!runner_.Start(error)) return false;
  std::vector<std::string> ignored;
  narrator_.Observe(ReadProbe(*runner_.engine()), ignored);
  return true;
}

Engine* PlaySession::engine() { return runner_.engine(); }

bool PlaySession::over() {
  Engine* e = runner_.engine();
  if (e && e->device.quitRequested) {
    // The game quit (its exit button) outside a frame: its quitting handlers still run.
    e->FinishQuit();
    return true;
  }
  return runner_.quitRequested();
}

Screen PlaySession::Look() { return ReadScreen(*runner_.engine()); }

// Gives the reason the controls cannot be used, or an empty string when they can. One shown
// control is enough, and a game without known controls counts as usable. The conversation is
// tested before the result panels, so its reason wins when both are up.
std::string PlaySession::ControlsHidden() {
  const GameReadings g = ReadGame(*runner_.engine());
  if (g.controls.empty()) return {};
  for (const SceneNode* n : g.controls)
    if (Shown(n)) return {};
  if (Shown(g.dialogueBox)) return "the controls are hidden during the conversation (tap to go on)";
  if (Shown(g.passPanel) || Shown(g.failPanel) || Shown(g.downPanel))
    return "the controls are hidden behind the result panel (press a button on it first)";
  return "the controls are hidden right now";
}

PlayOutcome PlaySession::Refuse(std::string reason) {
  Say(std::move(reason));
  return PlayOutcome::Refused;
}

// Runs one line from start to finish. Only typed lines advance the line number, which the scenario
// runner gets for its messages. The output order is fixed: the handler's words, the narrated
// events, the screen changes, the state of saving, and last a failed scene load.
PlayOutcome PlaySession::Run(const std::string& text, bool typed) {
  if (typed) ++lineNo_;
  Command c;
  c.line = text;
  std::string reason;
  if (!Tokenize(text, c.tokens, reason)) {
    out_ << "  " << reason << "\n";
    return PlayOutcome::Refused;
  }
  // A line without words does nothing and does not start the game; from here on word(0) can be
  // read.
  if (c.tokens.empty()) return PlayOutcome::Done;
  // The game is started by the first real command if the caller has not done it.
  if (!runner_.engine()) {
    std::string why;
    if (!Start(why)) {
      out_ << "  " << why << "\n";
      return PlayOutcome::Refused;
    }
  }
  // An interruption left over from an earlier command would make the first Tick of this one report
  // a stop.
  said_.clear();
  events_.clear();
  interrupted_ = false;
  // Must come before Dispatch, because the comparison below needs the screen as the player last
  // knew it.
  const Screen before = Look();
  const double startedAt = runner_.engine()->time.unscaledTime;
  PlayOutcome outcome = Dispatch(c);
  std::vector<std::string> lines = said_;
  // The engine is asked for again instead of being kept from before the handler; when there is
  // none any more, the comparison is skipped.
  if (Engine* e = runner_.engine()) {
    // Handlers that let no frame pass have not gone through Tick, so their effect on missions and
    // dialogue is picked up here.
    narrator_.Observe(ReadProbe(*e), events_);
    lines.insert(lines.end(), events_.begin(), events_.end());
    // look has just described the whole screen, so listing the changes as well would repeat it.
    if (NormalizeName(c.word(0)) != "look") {
      std::vector<std::string> changes = narrator_.Diff(before, Look());
      lines.insert(lines.end(), changes.begin(), changes.end());
      // Said only when the clock moved. A command that let no time pass and said nothing stays
      // silent.
      if (lines.empty() && e->time.unscaledTime > startedAt) lines.push_back("(nothing new)");
    }
  }
  if (Engine* e = runner_.engine(); e && e->Store().saving() != saving_) {
    // Told once when saving stops working and once when it works again, not at every write.
    saving_ = e->Store().saving();
    lines.push_back(saving_ ? "progress is being saved again"
                            : "progress could not be saved: " + e->Store().saveFailure());
  }
  // A failed load overrides whatever the handler returned, and is cleared once told so that it
  // does not block the next command.
  if (!loadFailure_.empty()) {
    lines.push_back("a scene failed to load: " + loadFailure_);
    loadFailure_.clear();
    outcome = PlayOutcome::Refused;
  }
  for (const std::string& l : lines) out_ << "  " << l << "\n";
  out_.flush();
  return outcome;
}

// Looks for the first word in three places in turn: the table of play commands, the arena's
// commands, and the scenario runner. The order decides who gets a word that several of them know,
// so a new entry in the table hides an arena or scenario command of that name.
PlayOutcome PlaySession::Dispatch(const Command& c) {
  static const std::vector<std::pair<std::string, Handler>> commands = {
      {"look", &PlaySession::CmdLook},
      {"press", &PlaySession::CmdPress},
      {"go", &PlaySession::CmdGo},
      {"drive", &PlaySession::CmdDrive},
      {"brake", &PlaySession::CmdBrake},
      {"attack", &PlaySession::CmdAttack},
      {"sprint", &PlaySession::CmdSprintBlock},
      {"block", &PlaySession::CmdSprintBlock},
      {"jump", &PlaySession::CmdJump},
      {"use", &PlaySession::CmdUse},
      {"sit", &PlaySession::CmdSitStand},
      {"stand", &PlaySession::CmdSitStand},
      {"steer", &PlaySession::CmdSteer},
      {"tap", &PlaySession::CmdTap},
      {"wait", &PlaySession::CmdWait},
      {"help", &PlaySession::CmdHelp},
      {"skip", &PlaySession::CmdSkip},
  };
  // A quoted first word matches nothing in the table, which lets a line such as "wait" 2 get past
  // CmdWait to the later stages.
  const std::string word = c.tokens[0].quoted ? std::string() : NormalizeName(c.word(0));
  for (const auto& [name, handler] : commands)
    if (word == name) return (this->*handler)(c);
  {
    std::vector<std::string> words;
    // Quoted words keep their case and blanks; the others are normalized so that the arena
    // compares them loosely.
    for (const Token& t : c.tokens) words.push_back(t.quoted ? t.text : NormalizeName(t.text));
    std::string said;
    bool ok = false;
    if (RunArenaCommand(*runner_.engine(), words, said, ok)) return ok ? (Say(said), PlayOutcome::Done) : Refuse(said);
  }
  if (ScenarioCommands().count(c.word(0))) return Scenario(c);
  return Refuse("unknown command \"" + detail::Excerpt(c.word(0)) + "\" (type help)");
}

// The runner parses the raw line again and reports through the same stream it was given at
// construction. Its Error and Failed results both become a refusal.
PlayOutcome PlaySession::Scenario(const Command& c) {
  const LineOutcome o = runner_.RunLine(c.line, "console", lineNo_);
  return o == LineOutcome::Error || o == LineOutcome::Failed ? PlayOutcome::Refused : PlayOutcome::Done;
}

// --- time ---------------------------------------------------------------------------------------

bool PlaySession::Tick() {
  // Runs one frame and collects what happened in it. The result is false when the caller should
  // stop waiting, either because a scene failed to load or because the frame hook asked for it.
  // The frame has been played in both cases, and a failure stays recorded until it is printed, so
  // further calls keep returning false.
  Engine& e = *runner_.engine();
  // Remembering the size limits the search below to messages written during this frame; an older
  // failure would otherwise be found again.
  const std::size_t logBefore = Log::Size();
  e.Tick(static_cast<float>(1.0 / kFps));
  const auto& entries = Log::Entries();
  for (std::size_t i = logBefore; i < entries.size(); ++i)
    if (entries[i].level == LogLevel::Error && entries[i].message.rfind("Scene load failed: ", 0) == 0)
      loadFailure_ = entries[i].message.substr(19);
  // Most frames need only the cheap probe. It is read a second time, with the store and the
  // catalogue, when a mission turn is about to be told by name, and this has to happen before
  // Observe makes the probe its last one.
  FrameProbe probe = ReadProbe(e, false);
  if (narrator_.NeedsProgress(probe)) probe = ReadProbe(e, true);
  narrator_.Observe(probe, events_);
  // The hook is called once a frame, and its answer is kept in a member because the walking and
  // driving hooks drop Tick's result and some read the flag instead.
  if (frameHook_ && frameHook_()) interrupted_ = true;
  return loadFailure_.empty() && !interrupted_;
}

// Plays one frame between commands. It tells narrated events and a failed load but makes no screen
// comparison, so a panel that opens by itself is not mentioned here. Nothing is written on a quiet
// frame.
void PlaySession::Idle() {
  if (!runner_.engine()) return;
  events_.clear();
  interrupted_ = false;
  Tick();
  std::vector<std::string> lines = events_;
  if (!loadFailure_.empty()) {
    lines.push_back("a scene failed to load: " + loadFailure_);
    loadFailure_.clear();
  }
  for (const std::string& l : lines) out_ << "  " << l << "\n";
  if (!lines.empty()) out_.flush();
}

bool PlaySession::Advance(double seconds) {
  // Rounds up so that at least the time asked for passes. The small subtraction absorbs rounding
  // noise: a product of 15.0000000001 gives 15 frames and not 16, while 15.2 still gives 16. Zero
  // seconds give no frame.
  const long long frames = static_cast<long long>(std::ceil(seconds * kFps - 1e-6));
  for (long long i = 0; i < frames; ++i)
    if (!Tick()) return false;
  return true;
}

// Goes by the words on the shown panels, in upper or lower case, and not by the state of the
// engine: "Loading..." anywhere in a panel's text counts.
bool PlaySession::ShowsLoading() {
  for (const ScreenPanel& p : ReadScreen(*runner_.engine(), ScreenReach::Shown).panels)
    for (const std::string& t : p.texts)
      if (ContainsNormalized(t, "loading")) return true;
  return false;
}

// Lets an action play out in three stages: a short fixed time, then a loading screen, then a line
// being typed. The last two are skipped when there is nothing to wait for, and a false Tick ends
// the whole wait.
void PlaySession::Settle() {
  if (!Advance(kSettleSeconds)) return;
  // A screen that says it is loading is waited out, as a person would.
  for (int i = 0; i < kLongestLoading * kFps; ++i) {
    // The check on frame 0 means that a screen without loading costs no extra frame; after that
    // the end of loading is noticed at most five frames late.
    if (i % kScreenCheckFrames == 0 && !ShowsLoading()) break;
    if (!Tick()) return;
  }
  for (int i = 0; i < kLongestLine * kFps && ReadProbe(*runner_.engine(), false).typing; ++i)
    if (!Tick()) return;
}

// Does for a loading screen what Run does for a command, with its own picture before and after,
// since no command is being run. Without a loading screen it only empties the collected lines.
void PlaySession::WaitOutLoading() {
  said_.clear();
  events_.clear();
  if (!runner_.engine() || !ShowsLoading()) return;
  const Screen before = Look();
  const double started = runner_.engine()->time.unscaledTime;
  Settle();
  std::vector<std::string> lines = {"(" + Seconds(runner_.engine()->time.unscaledTime - started) + " later)"};
  lines.insert(lines.end(), events_.begin(), events_.end());
  for (const std::string& l : narrator_.Diff(before, Look())) lines.push_back(l);
  for (const std::string& l : lines) out_ << "  " << l << "\n";
}

// --- commands -----------------------------------------------------------------------------------

PlayOutcome PlaySession::CmdLook(const Command& c) {
  // The usage is checked first, so a stray word is refused instead of being silently ignored.
  if (c.size() != 1) return Refuse("look takes no words (it shows the whole screen)");
  const std::string text = DescribeScreen(Look());
  std::size_t start = 0;
  // The description is cut at its line breaks because Run indents the collected lines one by one.
  // A break at the very end does not produce an empty line.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    Say(text.substr(start, end - start));
    start = end + 1;
  }
  if (IsArena(*runner_.engine()))
    for (std::string& line : DrawArena(*runner_.engine())) Say(std::move(line));
  // ReadRace gives nothing outside a race, and then the screen description stands alone.
  if (std::optional<RaceReading> race = ReadRace(*runner_.engine()))
    for (std::string& line : DescribeRace(*race)) Say(std::move(line));
  return PlayOutcome::Done;
}

PlayOutcome PlaySession::CmdHelp(const Command& c) {
  if (c.size() == 2 && NormalizeName(c.word(1)) == "scenario") {
    // Builds the bare help command, because the runner's own help would otherwise receive the
    // extra word "scenario".
    Command scenario;
    scenario.line = "help";
    scenario.tokens.push_back(Token{"help", false});
    return Scenario(scenario);
  }
  // Written straight to the stream and so ahead of the collected lines and without their indent;
  // the text brings its own layout.
  out_ << kPlayHelp;
  if (IsArena(*runner_.engine())) out_ << ArenaHelp();
  return PlayOutcome::Done;
}

PlayOutcome PlaySession::CmdSkip(const Command& c) {
  (void)c;
  const Screen s = Look();
  // The label must be exactly "skip" once normalized, so a longer label that merely contains the
  // word does not count.
  for (const ScreenButton& b : s.Buttons())
    if (NormalizeName(b.label) == "skip") {
      // Goes through CmdPress so that a greyed-out or doubled button is handled as if the player
      // had typed the words.
      Command press;
      press.line = "press skip";
      press.tokens = {Token{"press", false}, Token{"skip", false}};
      return CmdPress(press);
    }
  return Refuse("there is nothing to skip");
}

PlayOutcome PlaySession::CmdPress(const Command& c) {
  // A node path (bare, or quoted when it holds blanks) presses that button as a scenario does.
  if (c.size() >= 2 && !c.word(1).empty() && c.word(1)[0] == '/') return Scenario(c);
  const Screen s = Look();
  struct Choice {
    ScreenButton button;
    std::string panel;
  };
  // A flat list with the panel's title beside each button. Both the panel match and the label
  // match below return positions in this list.
  std::vector<Choice> choices;
  for (const ScreenPanel& p : s.panels)
    for (const ScreenButton& b : p.buttons) choices.push_back({b, p.title});
  // The dialogue box's buttons get a panel name of their own, so "dialogue/LABEL" can pick them
  // out too.
  for (const ScreenButton& b : s.dialogue.buttons) choices.push_back({b, "Dialogue"});
  auto listAll = [&] {
    std::vector<ScreenButton> all;
    for (const Choice& ch : choices) all.push_back(ch.button);
    return all.empty() ? std::string("there is no button on screen") : "you can press " + FormatButtons(all);
  };
  if (c.size() < 2) return Refuse("press what? " + listAll());

  std::string query = c.Rest(1);
  // "Panel/Label" picks the panel first.
  if (std::size_t slash = query.rfind('/'); slash != std::string::npos && slash > 0) {
    std::vector<std::string> titles;
    // One title per button, repeated where a panel has several, so that the matched positions can
    // be used on choices directly.
    for (const Choice& ch : choices) titles.push_back(ch.panel);
    const NameMatch panels = MatchName(query.substr(0, slash), titles);
    std::vector<Choice> kept;
    for (std::size_t i : panels.indices) kept.push_back(choices[i]);
    if (kept.empty()) return Refuse("no panel \"" + detail::Excerpt(query.substr(0, slash)) + "\" with buttons on screen; " + listAll());
    // From here on positions refer to the shortened list; the labels below are therefore collected
    // after this step.
    choices = kept;
    query = query.substr(slash + 1);
  }
  std::vector<std::string> labels;
  for (const Choice& ch : choices) labels.push_back(ch.button.label);
  NameMatch m = MatchName(query, labels);
  if (m.none()) return Refuse("no button \"" + detail::Excerpt(query) + "\" on screen; " + listAll());
  // Tells two kinds of ambiguity apart: different labels that fit the query, and one label that
  // occurs in several places.
  bool sameLabels = true;
  for (std::size_t i : m.indices)
    sameLabels =
        sameLabels && NormalizeName(choices[i].button.label) == NormalizeName(choices[m.indices[0]].button.label);
  if (!m.unique() && sameLabels) {
    // Buttons with the same label: the one that can be pressed, if only one can.
    std::vector<std::size_t> pressable;
    for (std::size_t i : m.indices)
      if (choices[i].button.interactable) pressable.push_back(i);
    // With two live buttons, or none, the choice stays open and the player is asked below.
    if (pressable.size() == 1) m.indices = pressable;
  }
  if (!m.unique()) {
    std::vector<std::string> names;
    // Equal labels would make a useless list, so the panel is put in front; the player can type
    // the result back as it stands.
    for (std::size_t i : m.indices)
      names.push_back(sameLabels ? choices[i].panel + "/" + choices[i].button.label : choices[i].button.label);
    return Refuse("\"" + detail::Excerpt(query) + "\" could be " + ListChoices(names) + "; say which");
  }
  const Choice& chosen = choices[m.indices[0]];
  if (!chosen.button.interactable) return Refuse("[" + chosen.button.label + "] is greyed out");
  // The screen reading carries a path and not the widget, so the live node is looked up here and
  // may be gone.
  SceneNode* node = runner_.engine()->FindNode(chosen.button.path);
  ButtonWidget* button = node ? node->GetComponent<ButtonWidget>() : nullptr;
  if (!button || !button->Press()) return Refuse("[" + chosen.button.label + "] did not react");
  // Lets the press take effect so that Run's comparison shows the result.
  Settle();
  return PlayOutcome::Done;
}

// Works out a target from a checkpoint, a pair of coordinates, the mission's marker or objective,
// or a named place, and then walks there. The checks on the player come before the words are
// interpreted, so somebody who cannot walk is told so whatever the place.
PlayOutcome PlaySession::CmdGo(const Command& c) {
  Engine& e = *runner_.engine();
  SceneNode* places = LandmarksRoot(e);
  // Kept in the order of the child nodes, because the chosen position is turned back into a child
  // index further down.
  std::vector<std::string> names;
  if (places)
    for (const auto& p : places->children()) names.push_back(p->name);
  auto placeList = [&] {
    std::string list = "marker, objective";
    for (const std::string& n : names) list += ", " + n;
    return list;
  };
  const std::optional<RaceReading> race = ReadRace(e);
  // During a foot race a bare "go" means the next checkpoint; at other times it lists the places.
  const bool footRace = race && race->kind == RaceReading::Kind::Foot && race->next;
  if (footRace && (c.size() < 2 || NormalizeName(c.Rest(1)) == "checkpoint")) return GoCheckpoint(*race);
  if (c.size() < 2) {
    Say("Places: " + placeList() + ".");
    return PlayOutcome::Done;
  }
  SceneNode* player = FindPlayer(e);
  if (!player || !player->activeInHierarchy()) return Refuse("you are not out in the world (press play first)");

  if (std::string hidden = ControlsHidden(); !hidden.empty()) return Refuse("you cannot walk now: " + hidden);
  if (ReadGame(e, false).seated) return Refuse("you are sitting (stand first)");

  // A point of the ground: two numbers (x east, z north).
  std::optional<glm::vec3> point;
  if (c.size() == 3) {
    char* endX = nullptr;
    char* endZ = nullptr;
    const double x = std::strtod(c.word(1).c_str(), &endX);
    const double z = std::strtod(c.word(2).c_str(), &endZ);
    // Both words must be numbers from beginning to end. "go north gate" also has three words,
    // fails this test and is looked up as a name.
    const bool numbers = endX && !*endX && endZ && !*endZ && endX != c.word(1).c_str() && endZ != c.word(2).c_str();
    if (numbers) {
      // strtod accepts "inf" and "nan", so being a number is not enough.
      if (!std::isfinite(x) || !std::isfinite(z) || std::fabs(x) > 1e6 || std::fabs(z) > 1e6)
        return Refuse("go X Z takes two numbers of metres within a million");
      // The player's own height is used, since the command names a spot on the map and gives no
      // height.
      point = glm::vec3(static_cast<float>(x), player->position().y, static_cast<float>(z));
    }
  }
  // The two words for the mission's places come first, then the named places.
  std::vector<std::string> candidates = {"marker", "objective"};
  // The mission words take positions 0 and 1 and the landmarks start at 2. The branches below rely
  // on this.
  candidates.insert(candidates.end(), names.begin(), names.end());
  const std::string query = c.Rest(1);
  const NameMatch m = point ? NameMatch{} : MatchName(query, candidates);
  if (!point && m.none()) return Refuse("no place called \"" + detail::Excerpt(query) + "\"; places: " + placeList());
  if (!point && !m.unique()) {
    std::vector<std::string> choices;
    for (std::size_t i : m.indices) choices.push_back(candidates[i]);
    return Refuse("\"" + detail::Excerpt(query) + "\" could be " + ListChoices(choices) + "; say which");
  }
  // The 0 for an empty match occurs only with a typed point, which is handled before the position
  // is looked at.
  std::size_t chosen = m.indices.empty() ? 0 : m.indices[0];
  glm::vec3 target;
  float within = kArriveAtPlace;
  std::string where;
  if (point) {
    target = *point;
    within = kArriveAtPoint;
    where = "the spot (" + c.word(1) + ", " + c.word(2) + ")";
  } else if (chosen == 0) {
    SceneNode* marker = CurrentMarker(e);
    if (!marker) return Refuse("no mission marker is out right now (finish the mission you are on first)");
    // The middle of the trigger volume is the goal, not the node's position, which may lie
    // elsewhere.
    target = VolumeCentre(*marker);
    within = kArriveInVolume;
    const Screen s = Look();
    where = s.marker ? s.marker->name : "the marker";
  } else if (chosen == 1) {
    SceneNode* objective = CurrentObjective(e);
    if (!objective) return Refuse("the current goal is not a place to walk to (look at the HUD's goal)");
    target = VolumeCentre(*objective);
    within = kArriveInVolume;
    where = Humanize(ObjectiveName(*objective));
  } else {
    // Takes off the two mission words: position 4 is the third landmark, child 2.
    SceneNode* place = places->GetChild(static_cast<int>(chosen - 2));
    target = place->position();
    where = place->name;
  }

  // Measured on the ground, ignoring height, so a place whose node floats above the player still
  // counts as reached.
  if (std::hypot(target.x - player->position().x, target.z - player->position().z) <= within) {
    Say("You are at " + where + " already.");
    return PlayOutcome::Done;
  }

  // Things worth stopping for: a conversation, a panel with buttons, being hit.
  const Screen start = Look();
  // Panels open at the start are no reason to stop, and neither are the HUD and the gameplay
  // controls, which can come and go during a walk.
  std::set<std::string> known, ignored;
  for (const ScreenPanel& p : start.panels) known.insert(p.path);
  const GameReadings g = ReadGame(e);
  if (g.hudRoot) ignored.insert(g.hudRoot->Path());
  for (const SceneNode* n : g.controls) ignored.insert(n->Path());
  int frame = 0;
  WalkHooks hooks;
  hooks.tick = [&] { Tick(); };
  // An empty answer means walk on; any other text ends the walk and becomes the reason shown. The
  // recorded flags are tested at each call, the screen on one call in six.
  hooks.interrupt = [&]() -> std::string {
    if (!loadFailure_.empty()) return "the scene changed";
    if (interrupted_) return "you turn to something else";
    if (frame++ % kScreenCheckFrames != 0) return {};
    // Compared with the screen at the start of the walk, so a conversation or an injury that was
    // there already does not stop it.
    const Screen now = ReadScreen(e, ScreenReach::Shown);
    if (now.dialogue.open && !start.dialogue.open) return "a conversation starts";
    for (const ScreenPanel& p : now.panels)
      if (!known.count(p.path) && !ignored.count(p.path) && !p.buttons.empty() && p.title != "Screen")
        return "\"" + p.title + "\" opened";
    if (now.hasPlayer && now.health < start.health) return "you are being hit";
    return {};
  };
  // Arriving, being interrupted and going down all count as a command carried out, since the
  // player did set off. Being stuck, running out of time or having no path is a refusal and
  // returns before the settling below.
  const WalkResult r = WalkTo(e, *player, target, within, hooks);
  switch (r.end) {
    case WalkEnd::Arrived:
      Say("You walk " + Metres(r.walked) + " to " + where + " (" + Seconds(r.gameSeconds) + ").");
      break;
    case WalkEnd::Interrupted:
      Say("You walk " + Metres(r.walked) + " towards " + where + " and stop, " + Metres(r.left) +
          " short: " + r.reason + ".");
      break;
    case WalkEnd::Down:
      Say("You go down on the way, " + Metres(r.left) + " short of " + where + ".");
      break;
    case WalkEnd::Stuck:
      Say("You cannot get on (" + r.reason + "); " + where + " is " + Metres(r.left) + " away.");
      return PlayOutcome::Refused;
    case WalkEnd::TimedOut:
      Say("You give up after " + Seconds(r.gameSeconds) + "; " + where + " is still " + Metres(r.left) + " away.");
      return PlayOutcome::Refused;
    case WalkEnd::CannotWalk:
      return Refuse(r.reason);
    case WalkEnd::NoPath:
      Say("There is no way to " + where + " from here: no path leads there (" + Metres(r.left) + " away).");
      return PlayOutcome::Refused;
  }
  Settle();
  return PlayOutcome::Done;
}

// Runs to the race's next checkpoint. Unlike a walk to a place it does not stop for panels or for
// being hit, because a race goes on regardless.
PlayOutcome PlaySession::GoCheckpoint(const RaceReading& race) {
  Engine& e = *runner_.engine();
  SceneNode* player = FindPlayer(e);
  if (!player || !player->activeInHierarchy()) return Refuse("you are not out in the world");
  if (std::string hidden = ControlsHidden(); !hidden.empty()) return Refuse("you cannot run now: " + hidden);
  // Copied so that the hook can see the race move on: once the current number differs from this
  // one, the checkpoint has been passed.
  const int checkpoint = race.checkpoint;
  const std::string where = "checkpoint " + std::to_string(checkpoint) + " of " + std::to_string(race.checkpoints);
  const glm::vec3 target = VolumeCentre(*race.next);
  WalkHooks hooks;
  hooks.tick = [&] { Tick(); };
  hooks.interrupt = [&]() -> std::string {
    if (!loadFailure_.empty()) return "the scene changed";
    const std::optional<RaceReading> now = ReadRace(e);
    // A race that can no longer be read counts as passed too, as it may have ended with this
    // checkpoint.
    if (!now || now->checkpoint != checkpoint) return "passed";
    return {};
  };
  const WalkResult r = WalkTo(e, *player, target, kArriveInVolume, hooks);
  // Here an interruption is the usual success: the volume is entered before its middle is reached.
  // The word has to match the one the hook returns.
  if (r.end == WalkEnd::Interrupted && r.reason == "passed") {
    Say("You run " + Metres(r.walked) + " through " + where + " (" + Seconds(r.gameSeconds) + ").");
  } else if (r.end == WalkEnd::Arrived) {
    Say("You run " + Metres(r.walked) + " to " + where + " (" + Seconds(r.gameSeconds) + ").");
  } else {
    Say("You stop " + Metres(r.left) + " short of " + where + (r.reason.empty() ? std::string(".") : ": " + r.reason + "."));
    Settle();
    return PlayOutcome::Refused;
  }
  Settle();
  // Read after settling, so the place told is the one at the end of the command.
  if (std::optional<RaceReading> now = ReadRace(e))
    Say("You are " + Ordinal(now->place) + " of " + std::to_string(now->racers) + ".");
  return PlayOutcome::Done;
}

// With two further words the line goes to the scenario runner; alone it drives to the next
// checkpoint of a car race.
PlayOutcome PlaySession::CmdDrive(const Command& c) {
  if (c.size() == 3) return Scenario(c);
  if (c.size() != 1) return Refuse("usage: drive (to the next checkpoint) | drive X Z");
  Engine& e = *runner_.engine();
  const std::optional<RaceReading> race = ReadRace(e);
  if (!race || race->kind != RaceReading::Kind::Car || !race->car)
    return Refuse("you are not at the wheel of a car (a car race puts you in one)");
  if (race->finished || !race->next) return Refuse("the race is over (press a button on the result panel)");
  const int checkpoint = race->checkpoint;
  // Taken before driving starts, since the race will point to another checkpoint by the time the
  // message is written.
  const std::string where = race->next->name;
  DriveHooks hooks;
  hooks.tick = [&] { Tick(); };
  // Checked while driving: a new checkpoint number means this one was passed and is tested before
  // the end of the race, so passing the last one is told as a pass if the number changes with it.
  hooks.stop = [&]() -> std::string {
    if (!loadFailure_.empty()) return "the scene changed";
    const std::optional<RaceReading> now = ReadRace(e);
    if (!now || now->checkpoint != checkpoint) return "passed";
    if (now->finished) return "the race is over";
    return {};
  };
  const DriveResult r = DriveTo(e, *race->car, VolumeCentre(*race->next), 0.5f, hooks);
  // Passing is the normal end. A stop for another reason is told with that reason and still counts
  // as done, while other ends short of the target are refusals.
  if (r.end == DriveEnd::Stopped && r.reason == "passed") {
    Say("You drive " + Metres(r.driven) + " through " + where + " (" + Seconds(r.gameSeconds) + ").");
  } else if (r.end == DriveEnd::Stopped) {
    Say("You drive " + Metres(r.driven) + " and stop: " + r.reason + ".");
  } else if (r.end != DriveEnd::Arrived) {
    Say("You cannot get to " + where + (r.reason.empty() ? std::string(" in time") : " (" + r.reason + ")") + "; it is " +
        Metres(r.left) + " away.");
    return PlayOutcome::Refused;
  }
  Settle();
  if (std::optional<RaceReading> now = ReadRace(e); now && !now->finished)
    Say("You are " + Ordinal(now->place) + " of " + std::to_string(now->racers) + ".");
  return PlayOutcome::Done;
}

PlayOutcome PlaySession::CmdBrake(const Command& c) {
  if (c.size() != 1) return Refuse("usage: brake");
  Engine& e = *runner_.engine();
  const std::optional<RaceReading> race = ReadRace(e);
  if (!race || !race->car) return Refuse("you are not at the wheel of a car");
  // The braking code plays its frames through the callback, so missions and dialogue are narrated
  // meanwhile.
  const double took = BrakeToStop(e, *race->car, [&] { Tick(); });
  Say("You brake to a stop (" + Seconds(took) + ").");
  return PlayOutcome::Done;
}

PlayOutcome PlaySession::CmdAttack(const Command& c) {
  long long times = 1;
  if (c.size() > 2) return Refuse("usage: attack [N]");
  if (c.size() == 2) {
    char* end = nullptr;
    times = std::strtoll(c.word(1).c_str(), &end, 10);
    // Trailing letters as in "3x" leave the end pointer short of the end and are refused; an empty
    // word gives 0 and falls below the minimum.
    if (!end || *end || times < 1 || times > 100) return Refuse("attack how many times? a number from 1 to 100");
  }
  Engine& e = *runner_.engine();
  SceneNode* player = FindPlayer(e);
  auto* hero = player && player->activeInHierarchy() ? player->GetComponent<ThirdPersonController>() : nullptr;
  if (!hero) return Refuse("you are not out in the world (press play first)");
  if (std::string hidden = ControlsHidden(); !hidden.empty()) return Refuse("you cannot attack now: " + hidden);
  // Frames are played between swings and the character may disappear in one of them, so this
  // reference is tested again after each Tick.
  Ref<ThirdPersonController> heroRef(hero);
  Ref<MeleeInput> input(player->GetComponent<MeleeInput>());
  const MeleeManager* melee = player->GetComponent<MeleeManager>();
  const float reach = melee ? melee->GetRange() : 1.5f;

  int started = 0, whiffs = 0;
  // Each round waits up to three seconds for the character to be ready, turns it to a target if
  // there is one, and swings. A swing is made even with nobody near.
  for (long long i = 0; i < times; ++i) {
    // Recover from the last swing first, as a person waits for the button to come back.
    for (int f = 0; f < 3 * kFps && heroRef && !heroRef->CanAttack(); ++f) Tick();
    if (!heroRef || !heroRef->CanAttack()) {
      Say(heroRef && heroRef->isDead ? "You are down and cannot attack." : "You cannot attack right now.");
      break;
    }
    // Face the nearest character standing within reach, as lock-on would.
    CharacterBase* nearest = nullptr;
    // Looks half a metre beyond the reach: with a range of 1.5, somebody at 1.8 is still faced and
    // somebody at 2.3 is not. Each nearer find lowers the limit, so the closest one remains.
    float best = reach + 0.5f;
    for (CharacterBase* other : e.FindObjectsOfType<CharacterBase>()) {
      if (other->node() == player || other->isDead) continue;
      const float d = glm::distance(player->position(), other->node()->position());
      if (d < best) best = d, nearest = other;
    }
    if (!nearest) ++whiffs;
    if (nearest) {
      glm::vec3 at = nearest->node()->position();
      // Brought to the player's height so that the turn stays level and does not tilt the
      // character up or down.
      at.y = player->position().y;
      // A target on the same spot gives no direction to look in.
      if (glm::distance(at, player->position()) > 1e-3f) player->LookAt(at);
    }
    // The count is the evidence that a swing began: a tap may be accepted by the input and still
    // lead to nothing, and then the loop ends.
    const int before = heroRef->attackCount;
    if (MeleeInput* in = input.Get(); in && in->enabled())
      in->Tap("attack");
    else
      heroRef->WeakAttack();
    Tick();
    if (!heroRef || heroRef->attackCount == before) {
      Say("Your attack does not come off (the controls do not answer).");
      break;
    }
    ++started;
  }
  // The reason was already given inside the loop.
  if (started == 0) return PlayOutcome::Refused;
  if (whiffs == started)
    Say("You swing at the air: nobody is in reach.");
  else if (whiffs > 0)
    Say(std::to_string(whiffs) + " of " + std::to_string(started) + " swings found nobody in reach.");
  Settle();
  return PlayOutcome::Done;
}

// One handler for two switches: the current state decides whether the command turns sprinting or
// blocking on or off.
PlayOutcome PlaySession::CmdSprintBlock(const Command& c) {
  if (c.size() != 1) return Refuse("usage: " + c.word(0));
  SceneNode* player = FindPlayer(*runner_.engine());
  auto* hero = player && player->activeInHierarchy() ? player->GetComponent<ThirdPersonController>() : nullptr;
  if (!hero) return Refuse("you are not out in the world (press play first)");
  if (std::string hidden = ControlsHidden(); !hidden.empty())
    return Refuse("you cannot " + c.word(0) + " now: " + hidden);
  Ref<ThirdPersonController> heroRef(hero);
  MeleeInput* input = player->GetComponent<MeleeInput>();
  // Disabled input would swallow the press, so it is treated as missing and the controller is
  // called directly.
  if (input && !input->enabled()) input = nullptr;
  const bool sprint = NormalizeName(c.word(0)) == "sprint";
  const bool on = sprint ? hero->isSprinting : hero->isBlocking;
  const char* name = sprint ? "sprint" : "block";
  if (input) {
    // Let go first in both directions; turning on then starts with a fresh press even if the
    // button was still held.
    input->Release(name);
    if (!on) input->Press(name);
  } else if (sprint) {
    hero->Sprint(!on);
  } else {
    hero->Block(!on);
  }
  // The press is not acted on until a frame runs, so the state is read back after this one.
  Tick();
  if (!heroRef) return PlayOutcome::Done;
  const bool now = sprint ? heroRef->isSprinting : heroRef->isBlocking;
  if (on)
    Say(sprint ? "You slow down to a walk." : "You lower your guard.");
  else if (now)
    Say(sprint ? "You sprint." : "You raise your guard.");
  else
    return Refuse(sprint ? "You cannot sprint now (out of stamina?)." : "You cannot block now.");
  return PlayOutcome::Done;
}

PlayOutcome PlaySession::CmdJump(const Command& c) {
  if (c.size() != 1) return Refuse("usage: jump");
  SceneNode* player = FindPlayer(*runner_.engine());
  auto* hero = player && player->activeInHierarchy() ? player->GetComponent<ThirdPersonController>() : nullptr;
  if (!hero) return Refuse("you are not out in the world (press play first)");
  if (std::string hidden = ControlsHidden(); !hidden.empty()) return Refuse("you cannot jump now: " + hidden);
  Ref<ThirdPersonController> heroRef(hero);
  if (auto* input = player->GetComponent<MeleeInput>(); input && input->enabled())
    input->Tap("jump");
  else
    hero->Jump();
  Tick();
  // Having left the ground after one frame is the sign that the jump took place.
  if (!heroRef || heroRef->isGrounded) return Refuse("You cannot jump now.");
  Say("You jump.");
  Settle();
  return PlayOutcome::Done;
}

namespace {

/// The lever whose volume is nearest the player (the one the Use button is for), or nullptr.
pulley_trigger* NearestLever(Engine& e, const glm::vec3& at) {
  pulley_trigger* best = nullptr;
  // Starts at the nearby limit, so a lever farther off is not returned even when it is the only
  // one.
  float bestDistance = kNearby;
  for (pulley_trigger* p : e.FindObjectsOfType<pulley_trigger>()) {
    const float d = glm::distance(VolumeCentre(*p->node()), at);
    if (d < bestDistance) {
      best = p;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace

PlayOutcome PlaySession::CmdUse(const Command& c) {
  if (c.size() != 1) return Refuse("usage: use");
  Engine& e = *runner_.engine();
  SceneNode* player = FindPlayer(e);
  if (!player || !player->activeInHierarchy()) return Refuse("you are not out in the world (press play first)");
  if (std::string hidden = ControlsHidden(); !hidden.empty()) return Refuse("you cannot use anything now: " + hidden);
  // Progress is not needed here, only the HUD's buttons.
  const GameReadings g = ReadGame(e, false);
  // The reading gives a read-only node, so the one to press is fetched by its path. A hidden
  // button counts as no button.
  SceneNode* node = Shown(g.actionButton) ? e.FindNode(g.actionButton->Path()) : nullptr;
  auto* button = node ? node->GetComponent<ButtonWidget>() : nullptr;
  if (!button) return Refuse("there is nothing to use here (Use shows at a lever)");
  // Found before the press, so that its state can be compared with what follows.
  Ref<pulley_trigger> lever(NearestLever(e, player->position()));
  // Both facts must be noted before pressing: whether the lever was still moving, and whether the
  // door was shut. Afterwards the press itself has changed them.
  const bool swinging = lever && lever->canNotTrig;
  const bool wasClosed = lever && lever->stateUp;
  if (!button->Press()) return Refuse("[Use] did not react");
  // The press is taken by the next physics step.
  for (int i = 0; i < kSettleSeconds * kFps && lever && lever->stateUp == wasClosed; ++i)
    if (!Tick()) return PlayOutcome::Done;
  // No change of state means that the press did not move this lever, so there is no door to watch.
  if (!lever || swinging || lever->stateUp == wasClosed) {
    Say(swinging ? "The lever is still swinging: nothing happens." : "You press Use.");
    Settle();
    return PlayOutcome::Done;
  }
  Say("You pull the lever.");
  // Watch the swing and the door's move (about 6.5 s), as a person waits for the door.
  const double started = e.time.time;
  // Held separately so that the loop can tell when the door itself has gone.
  Ref<SceneNode> door(lever->door.Get());
  // Ends when the lever can be pulled again and no movement is left on the door, or after twelve
  // seconds at the latest.
  for (int i = 0; i < 12 * kFps && lever && (lever->canNotTrig || (door && Tween::Count(door.Get()) > 0)); ++i)
    if (!Tick()) return PlayOutcome::Done;
  if (lever && door)
    Say(std::string(wasClosed ? "The door slides up: it is open" : "The door slides down: it is shut") + " (" +
        Seconds(e.time.time - started) + ").");
  return PlayOutcome::Done;
}

PlayOutcome PlaySession::CmdSitStand(const Command& c) {
  // Decided before the word count is checked, because the usage message depends on it.
  const bool sit = NormalizeName(c.word(0)) == "sit";
  if (c.size() != 1) return Refuse(sit ? "usage: sit" : "usage: stand");
  Engine& e = *runner_.engine();
  SceneNode* player = FindPlayer(e);
  if (!player || !player->activeInHierarchy()) return Refuse("you are not out in the world (press play first)");
  if (std::string hidden = ControlsHidden(); !hidden.empty())
    return Refuse(std::string(sit ? "you cannot sit down now: " : "you cannot stand up now: ") + hidden);
  const GameReadings g = ReadGame(e, false);
  // The same button serves both commands, so without these two checks "sit" would make a seated
  // player stand up.
  if (sit && g.seated) return Refuse("you are sitting already (stand to get up)");
  if (!sit && !g.seated) return Refuse("you are not sitting");
  SceneNode* node = Shown(g.sitButton) ? e.FindNode(g.sitButton->Path()) : nullptr;
  auto* button = node ? node->GetComponent<ButtonWidget>() : nullptr;
  if (!button) return Refuse("there is no seat here (stand in front of a bench)");
  if (!button->Press()) return Refuse("[" + Humanize(node->name) + "] did not react");
  Ref<MeleeInput> input(player->GetComponent<MeleeInput>());
  if (sit) {
    // The slide onto the seat.
    Advance(1.0);
    // Asks the game whether the player is seated; a press that was taken does not prove it.
    Say(ReadGame(e, false).seated ? "You sit down." : "You cannot sit down here.");
  } else {
    // Input comes back with the end of the stand-up animation.
    for (int i = 0; i < 3 * kFps && input && input->lockInput; ++i)
      if (!Tick()) return PlayOutcome::Done;
    Say("You stand up.");
  }
  Settle();
  return PlayOutcome::Done;
}

PlayOutcome PlaySession::CmdSteer(const Command& c) {
  // x points east and z north. The diagonals are longer than the straight directions (1.41 against
  // 1), and "stop" is the zero vector.
  static const std::vector<std::pair<std::string, glm::vec3>> directions = {
      {"north", {0, 0, 1}},       {"north-east", {1, 0, 1}}, {"east", {1, 0, 0}},  {"south-east", {1, 0, -1}},
      {"south", {0, 0, -1}},      {"south-west", {-1, 0, -1}}, {"west", {-1, 0, 0}}, {"north-west", {-1, 0, 1}},
      {"stop", {0, 0, 0}},
  };
  const std::string usage = "usage: steer north|north-east|east|south-east|south|south-west|west|north-west|stop";
  if (c.size() != 2) return Refuse(usage);
  const std::string word = NormalizeName(c.word(1));
  const auto it = std::find_if(directions.begin(), directions.end(), [&](const auto& d) { return d.first == word; });
  if (it == directions.end()) return Refuse(usage);
  SceneNode* player = FindPlayer(*runner_.engine());
  if (!player || !player->activeInHierarchy() || !player->GetComponent<ThirdPersonController>())
    return Refuse("you are not out in the world (press play first)");
  const bool stop = it->first == "stop";
  // Stopping is allowed even when walking is not, so that a held stick can be let go during a
  // conversation; the seat check below makes the same exception.
  if (std::string hidden = ControlsHidden(); !hidden.empty() && !stop) return Refuse("you cannot walk now: " + hidden);
  if (!stop && ReadGame(*runner_.engine(), false).seated) return Refuse("you are sitting (stand first)");
  // The stick stays where it is put after the command ends, and the character keeps walking during
  // later commands until "steer stop".
  SteerTowards(*player, it->second);
  Tick();
  Say(stop ? "You stand still." : "You head " + it->first + ".");
  return PlayOutcome::Done;
}

// Returns false only when no tap took place, with the reason in why. A frame loop that is cut
// short still gives true, as the tap was made.
bool PlaySession::TapOnce(std::string& why) {
  Engine& e = *runner_.engine();
  if (!ReadProbe(e, false).dialogueOpen || !TapDialogue(e, why)) {
    if (why.empty()) why = "there is no dialogue to tap";
    return false;
  }
  // Two frames let the game react to the tap; read at once, the typing flag could still describe
  // the state before it.
  for (int i = 0; i < 2; ++i)
    if (!Tick()) return true;
  for (int i = 0; i < kLongestLine * kFps && ReadProbe(e, false).typing; ++i)
    if (!Tick()) return true;
  return true;
}

PlayOutcome PlaySession::CmdTap(const Command& c) {
  const bool all = c.size() == 2 && NormalizeName(c.word(1)) == "all";
  if (c.size() > 2 || (c.size() == 2 && !all)) return Refuse("usage: tap | tap all");
  std::string why;
  if (!TapOnce(why)) return Refuse(why);
  // Counts from 1 because the first tap is already made. The loop ends with the box closed, a tap
  // refused, a scene failing to load, or the limit reached.
  for (int taps = 1; all && taps < kMostTaps && loadFailure_.empty(); ++taps) {
    const FrameProbe p = ReadProbe(*runner_.engine(), false);
    if (!p.dialogueOpen) break;
    if (!TapOnce(why)) break;
  }
  Settle();
  return PlayOutcome::Done;
}

PlayOutcome PlaySession::CmdWait(const Command& c) {
  // Has two forms: a fixed time, and waiting for an event. The second tests its condition before
  // each frame, so something that is already there ends it without any time passing.
  if (c.size() >= 2 && NormalizeName(c.word(1)) == "until") {
    if (c.size() < 3) return Refuse("wait until what? passed, failed, typed, or a text on screen");
    const std::string what = NormalizeName(c.Rest(2));
    enum class Until { Passed, Failed, Typed, Text } until = Until::Text;
    // Only these fixed words have a special meaning; anything else is a text to look for.
    if (what == "passed" || what == "mission passed")
      until = Until::Passed;
    else if (what == "failed" || what == "mission failed")
      until = Until::Failed;
    else if (what == "typed" || what == "line typed")
      until = Until::Typed;
    // Passes and fails counted before this point do not satisfy the wait.
    narrator_.MarkPoint();
    Engine& e = *runner_.engine();
    // Passed, failed and typed are cheap and tested on each frame. A text needs the whole screen
    // and is looked for on every sixth, starting with frame 0.
    auto holds = [&](long long frame) {
      switch (until) {
        case Until::Passed:
          return narrator_.passedSinceMark();
        case Until::Failed:
          return narrator_.failedSinceMark();
        case Until::Typed: {
          const FrameProbe p = ReadProbe(e, false);
          return p.dialogueOpen && !p.typing && !p.line.empty();
        }
        case Until::Text:
          break;
      }
      if (frame % kScreenCheckFrames != 0) return false;
      const Screen s = ReadScreen(e, ScreenReach::Shown);
      std::vector<std::string> labels;
      for (const ScreenButton& b : s.Buttons()) labels.push_back(b.label);
      // Button labels are matched from the start of a word, as press does it, while the panels,
      // signs and dialogue below may hold the text anywhere.
      if (!MatchName(what, labels).none()) return true;
      for (const ScreenPanel& p : s.panels)
        for (const std::string& t : p.texts)
          if (ContainsNormalized(t, what)) return true;
      for (const WorldText& w : s.worldTexts)
        if (ContainsNormalized(w.text, what)) return true;
      return s.dialogue.open &&
             (ContainsNormalized(s.dialogue.line, what) || ContainsNormalized(s.dialogue.message, what));
    };
    // Waiting is over, for the worse, when the player goes down or the mission fails instead.
    SceneNode* player = FindPlayer(e);
    Ref<CharacterBase> body(player ? player->GetComponent<CharacterBase>() : nullptr);
    // Somebody who is already down, or whose arena is already lost, may still wait for what comes
    // next; only a change during the wait ends it.
    const bool downAtStart = body && body->isDead;
    const bool lostAtStart = ArenaLost(e);
    const double started = e.time.unscaledTime;
    for (long long frame = 0; !holds(frame); ++frame) {
      // Uses the unscaled clock, which the limit needs to be reached even while game time is
      // slowed down or stands still.
      if (e.time.unscaledTime - started >= kLongestWait)
        return Refuse("gave up waiting after " + Seconds(kLongestWait) + ": \"" + detail::Excerpt(c.Rest(2)) + "\" never came");
      if (body && body->isDead && !downAtStart)
        return Refuse("stopped waiting after " + Seconds(e.time.unscaledTime - started) + ": you are down");
      if (ArenaLost(e) && !lostAtStart)
        return Refuse("stopped waiting after " + Seconds(e.time.unscaledTime - started) + ": the turret has fallen");
      // The opposite result would leave the wait running to its limit, so it ends at once with a
      // refusal.
      if (until == Until::Passed && narrator_.failedSinceMark()) return Refuse("stopped waiting: the mission failed");
      if (until == Until::Failed && narrator_.passedSinceMark()) return Refuse("stopped waiting: the mission passed");
      if (!Tick()) return PlayOutcome::Refused;
    }
    Say("(" + Seconds(e.time.unscaledTime - started) + " later)");
    return PlayOutcome::Done;
  }
  if (c.size() != 2) return Refuse("usage: wait SECONDS | wait until passed|failed|typed|TEXT");
  char* end = nullptr;
  const double s = std::strtod(c.word(1).c_str(), &end);
  // Written as a negated comparison so that NaN is refused too; the upper bound also catches
  // infinity.
  if (!end || *end || !(s >= 0) || s > 100000) return Refuse("wait how long? a number of seconds, e.g. wait 2");
  Advance(s);
  return PlayOutcome::Done;
}

}  // namespace campus::app
