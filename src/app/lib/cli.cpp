/*
 * Parses the command line and runs the one subcommand it names. Main binds the options of every
 * subcommand to local variables, parses once, turns the service options into a ServiceOptions, and
 * then hands over to a Run function whose result becomes the exit status. The Run functions
 * defined here take their streams as parameters, so they can be driven without a terminal.
 * RunConsole feeds input lines to a PlaySession, while RunDump starts a ScenarioRunner only to
 * look at the engine inside it.
 */
#include "app/lib/cli.h"

#include "app/lib/story_command.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <nlohmann/json.hpp>

#include "app/lib/demo.h"
#include "app/lib/game_locator.h"
#include "app/lib/doc_types.h"
#include "app/lib/json_text.h"
#include "app/lib/play_session.h"
#include "app/lib/scenario_runner.h"
#include "app/lib/web_view.h"
#include "platform/engine/atomic_file.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/scene/game.h"
#include "platform/scene/ref_resolver.h"
#include "platform/web/services_server.h"

namespace campus::app {

namespace fs = std::filesystem;


// A variable set to an empty string counts as unset. XDG_DATA_HOME=/data gives /data/campus; with
// neither variable set, the folder is relative to the current directory, so it depends on where
// the program is started.
fs::path DefaultDataDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "campus";
  if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".local" / "share" / "campus";
  return fs::path("campus-data");
}

// Plays one session line by line until the session says it is over or the input ends. Failed
// commands do not change the result: once the session has started, the status is 0.
int RunConsole(const std::string& game, const fs::path& dataDir, std::istream& in, std::ostream& out, bool prompt,
               const ServiceOptions& services) {
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  RunnerOptions options;
  options.offline = services.offline;
  options.deploy = services.deploy;
  options.game = game;
  options.dataDir = dataDir;
  // The store is a file in the data folder, so what one session saves is there for the next one
  // given the same folder.
  options.storeFile = dataDir / "store.sqlite3";
  options.reportPasses = true;
  PlaySession session(options, out);
  std::string error;
  if (!session.Start(error)) {
    out << "error: " << error << "\n";
    return ScenarioRunner::kExitError;
  }
  out << "campus: type help for the commands, look to see the screen.\n";
  session.Run("look", false);
  session.WaitOutLoading();
  std::string line;
  while (!session.over()) {
    if (prompt) out << "> " << std::flush;
    if (!std::getline(in, line)) {
      // The end of the input closes the game as quitting would (it saves the player's place).
      session.Run("quit", false);
      break;
    }
    session.Run(line);
  }
  return 0;
}

// Starts the game through a ScenarioRunner, optionally lets it run for a while, then prints either
// one node or the whole tree. Only JSON goes to `out`; errors go to `err`, so the output can be
// piped to a JSON reader.
int RunDump(const std::string& game, const std::string& at, double afterSeconds, std::ostream& out, std::ostream& err) {
  RunnerOptions options;
  options.game = game;
  // Takes the runner's own report, which would otherwise mix with the JSON. It is shown only if
  // the wait fails.
  std::ostringstream messages;
  ScenarioRunner runner(options, messages);
  std::string error;
  if (!runner.Start(error)) {
    err << "campus dump: " << error << "\n";
    return ScenarioRunner::kExitError;
  }
  // Time passes by running an ordinary script line, such as "wait 2.5" for 2.5 seconds, so a dump
  // steps the game just as a script does.
  if (afterSeconds > 0 &&
      runner.RunLine("wait " + FormatNumber(afterSeconds), "dump", 0) == LineOutcome::Error) {
    err << "campus dump: " << messages.str();
    return ScenarioRunner::kExitError;
  }
  // The engine belongs to the runner, so this reference is good only while `runner` lives.
  Engine& e = *runner.engine();
  if (!at.empty()) {
    SceneNode* n = NodeTreeResolver(e.roots(), e.assets).FindNode(at);
    if (!n) {
      err << "campus dump: no node at " << at << "\n";
      return ScenarioRunner::kExitError;
    }
    // A single node is printed bare, without the object holding "scene" and "nodes" that wraps a
    // full dump.
    out << DumpNode(*n).dump(2) << "\n";
    return 0;
  }
  json nodes = json::array();
  for (auto& r : e.roots()) nodes.push_back(DumpNode(*r));
  out << json{{"scene", e.activeSceneIndex()}, {"nodes", nodes}}.dump(2) << "\n";
  return 0;
}

// With no file named, prints the tables. Otherwise it builds the updated text in memory and either
// compares it or writes it back. The status is 0 when all is well, 1 when a checked file is out of
// date, and 2 when the file cannot be read or lacks its markers, so a script can tell stale from
// broken.
int RunDocTypes(const std::string& writeFile, const std::string& checkFile, std::ostream& out, std::ostream& err) {
  std::string tables = ComponentTablesMarkdown();
  const std::string file = !writeFile.empty() ? writeFile : checkFile;
  if (file.empty()) {
    out << tables;
    return 0;
  }
  std::string doc, updated;
  if (!ReadWholeFile(file, doc)) {
    err << "campus doc-types: cannot read " << file << "\n";
    return 2;
  }
  // A build without the test game's types keeps that section of the file as it stands.
  if (!HasTestOnlyTypes()) tables += TestOnlySectionOf(doc);
  // Without both markers there is no telling which part is generated, so the file is left
  // untouched.
  if (!ReplaceGeneratedSection(doc, tables, updated)) {
    err << "campus doc-types: " << file << " lacks the markers " << kGeneratedBegin << " / " << kGeneratedEnd << "\n";
    return 2;
  }
  if (!checkFile.empty()) {
    if (updated == doc) return 0;
    err << "campus doc-types: " << file << " is out of date; run campus doc-types --write " << file << "\n";
    return 1;
  }
  // A file that is already up to date is not opened for writing, so its modification time stays as
  // it was.
  if (updated != doc) {
    std::ofstream o(file, std::ios::binary | std::ios::trunc);
    o << updated;
    if (!o) {
      err << "campus doc-types: cannot write " << file << "\n";
      return 2;
    }
  }
  return 0;
}

// Appends to `out.deploy` in the order given, keeping repeated keys. Entries before a bad one have
// already been added when this returns false, so the caller should drop the result.
bool ParseDeploy(const std::vector<std::string>& entries, ServiceOptions& out, std::string& error) {
  for (const std::string& e : entries) {
    // Splits at the first equals sign, so the value may hold more of them: "KEY=a=b" gives KEY and
    // "a=b". An empty key is refused, but an empty value as in "KEY=" is accepted.
    const std::size_t eq = e.find('=');
    if (eq == std::string::npos || eq == 0) {
      error = "--deploy takes KEY=URL, got \"" + e + "\"";
      return false;
    }
    out.deploy.emplace_back(e.substr(0, eq), e.substr(eq + 1));
  }
  return true;
}

int RunServicesServe(const std::string& dir, int port, std::ostream& out, std::ostream& err) {
  // The server runs until the process is told to stop.
  sigset_t stop;
  // The signals are blocked before the server exists, because threads started later inherit the
  // mask. Otherwise Ctrl-C could end the process by its default action, in whichever thread
  // received it, and Stop would not run. A signal that arrives before sigwait stays pending and is
  // picked up there.
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  ServicesServer server{fs::path(dir)};
  std::string error;
  if (!server.Start(port, error)) {
    err << "campus services serve: " << error << "\n";
    return 2;
  }
  // This prints the server's own address rather than the `port` argument, since port 0 asks for a
  // free one. std::endl flushes, so a program reading through a pipe sees the address before the
  // wait begins.
  out << "serving " << dir << " on " << server.BaseURL() << " (Ctrl-C stops)" << std::endl;
  int signal = 0;
  sigwait(&stop, &signal);
  server.Stop();
  return 0;
}

// The locals bound to options must outlive app.parse, which writes into them; that is why they are
// all declared here and not in the branches below.
int Main(int argc, char** argv) {
  CLI::App app{"campus: run the campus game headless, play it in a terminal, run scenarios"};
  // Exactly one subcommand is required, so at most one of the top-level tests further down is
  // true.
  app.require_subcommand(1);

  std::string playGame, playDataDir;
  bool demo = false;
  auto* play = app.add_subcommand("play", "play a game in the terminal (default: the bundled content/campus)");
  play->add_option("GAME", playGame, "game folder");
  play->add_flag("--demo", demo, "let the game play itself (the bundled game: its first three missions; a game with a demo.play: that "
                  "script) from a fresh data folder");
  play->add_option("--data-dir", playDataDir,
                   "data folder (default $XDG_DATA_HOME/campus or ~/.local/share/campus; with --demo a fresh "
                   "temporary one)");

  std::vector<std::string> playDeploy, runDeploy;
  bool playOffline = false, runOffline = false;
  const char* deployHelp = "set a deployment entry for the run (a server, the probe, the store link), e.g. "
                           "TARVELO_DOT_COM=http://127.0.0.1:8123/";
  const char* offlineHelp = "serve no services and fail every HTTP request, to play the offline paths";
  play->add_option("--deploy", playDeploy, deployHelp);
  play->add_flag("--offline", playOffline, offlineHelp);

  std::string runGame, script, runDataDir, analyticsOut;
  bool verbose = false;
  auto* run = app.add_subcommand("run", "run a scenario script against a game and report");
  run->add_option("GAME", runGame, "game folder for a script without a `game` line (default: the bundled game)");
  run->add_option("--script", script, "scenario file")->required();
  run->add_option("--data-dir", runDataDir, "data folder for `store file` (default: a scratch folder)");
  run->add_option("--analytics-out", analyticsOut, "append the analytics events to FILE as JSON lines");
  run->add_flag("-v,--verbose", verbose, "echo the engine log to standard error");
  run->add_option("--deploy", runDeploy, deployHelp);
  run->add_flag("--offline", runOffline, offlineHelp);

  std::string serveDir;
  int servePort = 0;
  auto* servicesCmd = app.add_subcommand("services", "the maker's services, played from a folder");
  // The nested commands are tested directly below, as *serve, *storyExport and *storyShow; their
  // parents only group them.
  servicesCmd->require_subcommand(1);
  auto* serve = servicesCmd->add_subcommand("serve", "serve a services folder over HTTP on 127.0.0.1");
  serve->add_option("DIR", serveDir, "folder laid out as the configuration server (VexoAnalytics/, CrossPromotion/)")
      ->required();
  serve->add_option("--port", servePort, "port to listen on (default: a free one)")->check(CLI::Range(0, 65535));

  std::string dumpGame, dumpAt;
  double dumpAfter = 0;
  auto* dump = app.add_subcommand("dump", "print the live node tree with every field as JSON");
  dump->add_option("GAME", dumpGame, "game folder");
  dump->add_option("--at", dumpAt, "only the node at this path, e.g. /Canvas/Title");
  dump->add_option("--after", dumpAfter, "run this many seconds (60 frames each) first")->check(CLI::NonNegativeNumber);

  std::string storyGame, storyOut, storyFile;
  auto* storyCmd = app.add_subcommand("story", "the story data file: export a game's story, show a file");
  storyCmd->require_subcommand(1);
  auto* storyExport = storyCmd->add_subcommand("export", "write the game's story as a story data file");
  storyExport->add_option("GAME", storyGame, "game folder")->required();
  storyExport->add_option("OUT", storyOut, "file to write (the game reads it as Data.dat)")->required();
  auto* storyShow = storyCmd->add_subcommand("show", "print a story data file, or where it cannot be read");
  storyShow->add_option("FILE", storyFile, "story data file")->required();

  ViewOptions viewOptions;
  std::string viewDataDir;
  auto* view = app.add_subcommand("view", "play a game in real time and watch it in a browser at http://127.0.0.1:PORT/");
  view->add_option("GAME", viewOptions.game, "game folder");
  view->add_option("--port", viewOptions.port, "port on 127.0.0.1 (default 8080; 0: any free port)")
      ->check(CLI::Range(0, 65535));
  view->add_flag("--demo", viewOptions.demo, "let the game play its demo, in real time, from a fresh data folder");
  view->add_option("--data-dir", viewDataDir, "data folder (default as for play)");
  std::vector<std::string> viewDeploy;
  view->add_option("--deploy", viewDeploy, deployHelp);
  view->add_flag("--offline", viewOptions.offline, offlineHelp);

  std::string docWrite, docCheck;
  auto* docTypes = app.add_subcommand("doc-types", "component reference tables from the type registry");
  docTypes->group("");  // hidden
  docTypes->add_option("--write", docWrite, "update the generated part of this document");
  docTypes->add_option("--check", docCheck, "fail when the generated part of this document is out of date");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // A request for help arrives as a ParseError too. app.exit prints the help or the error and
    // returns the matching status, 0 for help.
    return app.exit(e);
  }

  ServiceOptions services;
  std::string deployError;
  // Each subcommand has its own list, and only the one in use was filled. Subcommands without
  // --deploy fall through to runDeploy, which is then empty and passes.
  if (!ParseDeploy(*play ? playDeploy : *view ? viewDeploy : runDeploy, services, deployError)) {
    std::cerr << "campus: " << deployError << "\n";
    return 2;
  }
  // The view command is not covered here, because its flag is bound straight to
  // viewOptions.offline.
  services.offline = *play ? playOffline : runOffline;
  if (*serve) return RunServicesServe(serveDir, servePort, std::cout, std::cerr);
  if (*play) {
    if (demo) {
      // A game may bring its own demo; only the bundled demo must pass its three missions.
      const std::string script = DemoScriptFor(playGame);
      return RunDemo(playGame, fs::path(playDataDir), std::cout, script, script == DemoScript() ? 3 : 0);
    }
    const fs::path dataDir = playDataDir.empty() ? DefaultDataDir() : fs::path(playDataDir);
    // The prompt appears only when standard input is a terminal, so piped commands give output
    // without "> " marks.
    return RunConsole(playGame, dataDir, std::cin, std::cout, isatty(0) != 0, services);
  }
  if (*run) {
    std::string text;
    if (!ReadWholeFile(script, text)) {
      // Even a script that cannot be read ends with the tally line, so a program that looks for it
      // in the output finds one.
      std::cout << script << ": error: cannot read the script\n0 passed, 0 failed\n";
      return ScenarioRunner::kExitError;
    }
    // A game named on the command line that cannot be opened is an error even when the script
    // never gets to run it (a script of comments, or one that names its own game).
    if (!runGame.empty()) {
      const fs::path folder = ResolveGameFolder(runGame);
      std::string why;
      // The opened game is dropped at once; only success or the reason for failure matters here.
      if (!Game::Open(folder, why)) {
        std::cout << "campus run: cannot open the game " << folder.string() << ": " << why << "\n0 passed, 0 failed\n";
        return ScenarioRunner::kExitError;
      }
    }
    if (verbose) Log::SetEcho(true);
    RunnerOptions options;
    options.game = runGame;
    options.dataDir = runDataDir;
    options.offline = services.offline;
    options.deploy = services.deploy;
    if (!analyticsOut.empty()) options.analyticsOut = fs::path(analyticsOut);
    // Declared outside the block so that it outlives the runner, which is destroyed at the closing
    // brace. Whatever the runner does on its way out has thus happened before the output is
    // flushed and the status returned.
    int status;
    {
      ScenarioRunner runner(options, std::cout);
      status = runner.RunScript(text, script);
    }
    std::cout.flush();
    return status;
  }
  if (*view) {
    viewOptions.dataDir = viewDataDir.empty() ? DefaultDataDir() : fs::path(viewDataDir);
    // In a demo the option is passed on as typed, even when empty, so the user's usual data folder
    // is not put in its place and a demo does not play over saved progress.
    if (viewOptions.demo) viewOptions.dataDir = viewDataDir;
    viewOptions.deploy = services.deploy;
    return RunView(viewOptions, std::cout, std::cerr);
  }
  if (*dump) return RunDump(dumpGame, dumpAt, dumpAfter, std::cout, std::cerr);
  if (*docTypes) return RunDocTypes(docWrite, docCheck, std::cout, std::cerr);
  if (*storyExport) return RunStoryExport(storyGame, storyOut, std::cout, std::cerr);
  if (*storyShow) return RunStoryShow(storyFile, std::cout, std::cerr);
  return 2;
}

}  // namespace campus::app
