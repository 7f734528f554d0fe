#pragma once
// `campus view`: the game played in real time (60 frames per second of wall time, the same
// engine, rules and play commands as `campus play`) and watched and played in a browser. A
// small HTTP server on 127.0.0.1 serves one page (web_assets.h), the map, a live stream of the
// state (Server-Sent Events: one "frame" event per frame, "said" events with what the commands
// answered) and takes the play commands the page sends; the page holds no game rule of its own.
//
//   GET  /                 the page (also /view.js, /view.css)
//   GET  /map              the map (web_state.h) as JSON
//   GET  /stream           the live state, text/event-stream
//   GET  /picture/ID       a downloaded picture's RGBA pixels (its size is in the frame)
//   POST /command          one play command line (text/plain); 202 when queued
//
// Requests from other sites are refused: the Host header must name the loopback address and
// the port, and a POST with an Origin header must come from the page's own origin.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/lib/web_state.h"

namespace campus::app {

/// How `campus view` runs.
struct ViewOptions {
  std::string game;               // empty: the bundled game
  int port = 8080;                // 0: any free port
  bool demo = false;              // the game plays its demo (a fresh data folder)
  std::filesystem::path dataDir;  // empty: the default data folder
  bool offline = false;           // no services served, every HTTP request fails
  std::vector<std::pair<std::string, std::string>> deploy;  // --deploy KEY=URL entries
};

/// The view's HTTP side. Every member may be called from any thread.
class ViewServer {
 public:
  /// The longest command line taken, and how many may wait at once.
  static constexpr std::size_t kLongestCommand = 256;
  static constexpr std::size_t kMostQueued = 32;

  ViewServer();
  ~ViewServer();
  ViewServer(const ViewServer&) = delete;

  /// Binds 127.0.0.1:port (0: a free port) and serves on a thread of its own. False with a reason.
  bool Start(int port, std::string& error);
  /// The port served on (after Start).
  int port() const { return port_; }
  /// Stops serving and ends every stream.
  void Stop();

  /// A new frame (JSON text) and the map it belongs to; streams send the latest one.
  void Publish(std::string frame, const std::string& map, int mapVersion);
  /// Pictures the page may fetch from now on.
  void AddPictures(std::vector<std::pair<std::uint64_t, ViewPicture>> pictures);
  /// Lines the game answered (sent to every stream as a "said" event).
  void Say(const std::vector<std::string>& lines);

  /// The oldest command waiting, if any.
  std::optional<std::string> TakeCommand();
  bool HasCommand() const;
  /// Queues a command as the page would (false when refused: too long, or too many waiting).
  bool Queue(std::string line);
  /// How many streams are open.
  int streams() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

/// Runs `campus view` until interrupted (Ctrl-C) or the game quits. Prints the address.
/// Returns the process exit status.
int RunView(const ViewOptions& options, std::ostream& out, std::ostream& err);

}  // namespace campus::app
