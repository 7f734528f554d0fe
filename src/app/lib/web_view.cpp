/*
 * Serves a running game to a browser page over a local HTTP server and takes commands back.
 * RunView owns the game loop: a hook run on the session's frames reads the scene and publishes it,
 * while what the session prints becomes numbered lines for the page. HTTP handlers run on the
 * server's own threads and never touch the engine. They meet the game only through the state in
 * Impl, guarded by one mutex: frames, map, pictures and lines go out, and command lines come in
 * through a queue that the loop empties between runs.
 */
#include "app/lib/web_view.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <map>
#include <mutex>
#include <ostream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/lib/demo.h"
#include "app/lib/play_session.h"
#include "app/lib/web_assets.h"
#include "platform/engine/engine.h"
#include "platform/web/loopback_listen.h"
#include "platform/web/web_request.h"

namespace campus::app {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kLoopback = "127.0.0.1";
/// "said" lines kept for streams that connect later.
constexpr std::size_t kKeptLines = 200;
/// How long a stream waits for news before it sends a keep-alive comment.
constexpr auto kStreamIdle = std::chrono::seconds(2);
/// The demo's pause between two commands, so a watcher can follow it.
constexpr double kDemoPause = 1.0;

const char* ContentType(std::string_view path) {
  if (path.ends_with(".html")) return "text/html; charset=utf-8";
  if (path.ends_with(".js")) return "text/javascript; charset=utf-8";
  if (path.ends_with(".css")) return "text/css; charset=utf-8";
  return "application/octet-stream";
}

// Global because a signal handler gets no context. The handler does nothing but set the flag, and
// the loop and frame hook in RunView poll it.
std::atomic<bool> gInterrupted{false};
extern "C" void OnInterrupt(int) { gInterrupted = true; }

}  // namespace

// What the game's thread and the HTTP threads share. The mutex covers the frame, map, lines,
// commands, pictures, stream count and stopping flag. The condition variable is signalled for a
// new frame, new lines and stopping, but not for commands, which the game polls.
struct ViewServer::Impl {
  httplib::Server http;
  std::thread thread;
  mutable std::mutex mutex;
  std::condition_variable changed;
  bool stopping = false;
  // The latest frame and map.
  std::string frame;
  // Counts publications, not differences in content. 0 means nothing was published yet, which is
  // also where a new stream's cursor starts.
  std::uint64_t frameSeq = 0;
  std::string map = "{}";
  // Starts at a number no map carries, since versions count from 1, so the first published map
  // always replaces the empty one.
  int mapVersion = -1;
  // What the game answered, numbered.
  std::deque<std::pair<std::uint64_t, std::string>> lines;
  std::uint64_t lineSeq = 0;
  std::deque<std::string> commands;
  std::map<std::uint64_t, ViewPicture> pictures;
  int streams = 0;
  int port = 0;

  /// Whether a request names this server as its host (so a page of another site that got its
  /// name to resolve to the loopback address is turned away).
  bool OurHost(const httplib::Request& req) const {
    const std::string host = req.get_header_value("Host");
    const std::string suffix = ":" + std::to_string(port);
    return host == kLoopback + suffix || host == "localhost" + suffix;
  }
  bool OurOrigin(const httplib::Request& req) const {
    // Browsers send Origin with a cross-site POST, so a request without one is let through;
    // command-line clients usually send none.
    if (!req.has_header("Origin")) return true;
    const std::string origin = req.get_header_value("Origin");
    const std::string suffix = ":" + std::to_string(port);
    return origin == "http://" + std::string(kLoopback) + suffix || origin == "http://localhost" + suffix;
  }
};

ViewServer::ViewServer() : impl_(std::make_unique<Impl>()) {}

// Stops the thread before the members go, because destroying a std::thread that is still joinable
// ends the program.
ViewServer::~ViewServer() { Stop(); }

// Registers every route first and listens last, so no request can meet a half-built server.
// Returns false with `error` filled when the port cannot be had.
bool ViewServer::Start(int port, std::string& error) {
  Impl& s = *impl_;
  s.http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    // Unhandled means "not answered here", so the request goes on to the routes below.
    if (impl_->OurHost(req)) return httplib::Server::HandlerResponse::Unhandled;
    res.status = 403;
    res.set_content("this server answers only to http://127.0.0.1:" + std::to_string(impl_->port) + "/\n",
                    "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });
  // Captures nothing and is copied into the handlers, which go on living after Start returns.
  auto asset = [](const std::string& path, httplib::Response& res) {
    for (const WebAsset& a : WebAssets())
      if (a.path == path) {
        res.set_content(std::string(a.text), ContentType(a.path));
        res.set_header("Cache-Control", "no-store");
        return;
      }
    res.status = 404;
    res.set_content("no such file: " + path + "\n", "text/plain");
  };
  s.http.Get("/", [asset](const httplib::Request&, httplib::Response& res) { asset("/index.html", res); });
  // Only lower-case letters and underscores may stand before the extension, and the whole path is
  // then compared with the built-in assets, so no file on disk is opened.
  s.http.Get(R"(/[a-z_]+\.(html|js|css))",
             [asset](const httplib::Request& req, httplib::Response& res) { asset(req.path, res); });
  s.http.Get("/map", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(impl_->mutex);
    res.set_content(impl_->map, "application/json");
  });
  s.http.Get(R"(/picture/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
    std::uint64_t id = 0;
    try {
      // The route admits digits only, so what can fail here is a number too large for 64 bits; it
      // gets a 404 like an unknown id.
      id = std::stoull(req.matches[1].str());
    } catch (const std::exception&) {
      res.status = 404;
      return;
    }
    std::lock_guard lock(impl_->mutex);
    const auto it = impl_->pictures.find(id);
    if (it == impl_->pictures.end()) {
      res.status = 404;
      res.set_content("no picture " + req.matches[1].str() + "\n", "text/plain");
      return;
    }
    const ViewPicture& p = it->second;
    // The body is bare RGBA bytes with no image header, so the page needs the two size headers to
    // split it into rows.
    res.set_content(std::string(p.rgba.begin(), p.rgba.end()), "application/octet-stream");
    res.set_header("X-Width", std::to_string(p.width));
    res.set_header("X-Height", std::to_string(p.height));
  });
  s.http.Post("/command", [this](const httplib::Request& req, httplib::Response& res) {
    if (!impl_->OurOrigin(req)) {
      res.status = 403;
      res.set_content("commands come only from the view's own page\n", "text/plain");
      return;
    }
    // Only the first line counts: "look\nquit" queues "look". Without a line break, find_first_of
    // gives npos and the whole body is taken.
    std::string line = req.body.substr(0, req.body.find_first_of("\r\n"));
    // Queue checks the length too, but its false does not tell too long from queue full; checking
    // here lets the two get different status codes.
    if (line.size() > kLongestCommand) {
      res.status = 413;
      res.set_content("a command is at most " + std::to_string(kLongestCommand) + " characters\n", "text/plain");
      return;
    }
    if (!Queue(std::move(line))) {
      res.status = 429;
      res.set_content("too many commands waiting\n", "text/plain");
      return;
    }
    res.status = 202;
    res.set_content("queued\n", "text/plain");
  });
  s.http.Get("/stream", [this](const httplib::Request&, httplib::Response& res) {
    struct Cursor {
      std::uint64_t frame = 0;
      std::uint64_t line = 0;
    };
    // Shared, because the provider below is called again and again and must find its place in the
    // frames and lines each time.
    auto cursor = std::make_shared<Cursor>();
    {
      std::lock_guard lock(impl_->mutex);
      ++impl_->streams;
      // A page that connects late still sees the last few answers.
      cursor->line = impl_->lineSeq > 20 ? impl_->lineSeq - 20 : 0;
    }
    res.set_header("Cache-Control", "no-store");
    // Each call of the provider waits for news and writes one chunk; returning false ends the
    // stream. The second callback runs when the response is done with, however it ended, and
    // balances the count raised above.
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, cursor](std::size_t, httplib::DataSink& sink) {
          std::string out;
          {
            std::unique_lock lock(impl_->mutex);
            // The condition is tested before waiting as well, so news that came during the last
            // write is sent at once. A timeout falls through with nothing to send.
            impl_->changed.wait_for(lock, kStreamIdle, [&] {
              return impl_->stopping || impl_->frameSeq != cursor->frame || impl_->lineSeq != cursor->line;
            });
            if (impl_->stopping) return false;
            if (impl_->lineSeq != cursor->line) {
              json said = json::array();
              for (const auto& [seq, text] : impl_->lines)
                if (seq > cursor->line) said.push_back(text);
              cursor->line = impl_->lineSeq;
              // An event ends at a blank line and its data must stay on one line here; dump()
              // escapes line breaks inside the texts. The frame below is inserted as it is, so it
              // must hold no raw line break.
              out += "event: said\ndata: " + said.dump() + "\n\n";
            }
            if (impl_->frameSeq != cursor->frame && !impl_->frame.empty()) {
              // A slow stream jumps to the newest frame and misses those between, whereas lines
              // are all sent as long as they are still kept.
              cursor->frame = impl_->frameSeq;
              out += "event: frame\ndata: " + impl_->frame + "\n\n";
            }
          }
          // Writing even when idle is how a closed page gets noticed. The write happens outside
          // the lock, so a slow reader does not hold up the game's thread.
          if (out.empty()) out = ": waiting\n\n";
          return sink.write(out.data(), out.size());
        },
        [this](bool) {
          std::lock_guard lock(impl_->mutex);
          --impl_->streams;
        });
  });

  const int bound = ListenOnLoopback(s.http, port, s.thread);
  if (bound == 0) {
    error = "cannot listen on " + std::string(kLoopback) + ":" + std::to_string(port) +
            (port ? " (is another program using the port? try --port 0)" : "");
    return false;
  }
  port_ = s.port = bound;
  return true;
}

// Raises the flag and wakes the streams first, so they end at once instead of sitting out their
// wait while the join waits for them. A second call finds no joinable thread and does no harm,
// which matters as both RunView and the destructor call it.
void ViewServer::Stop() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->changed.notify_all();
  if (impl_->thread.joinable()) {
    impl_->http.stop();
    impl_->thread.join();
  }
}

// Called on the game's thread. Waiters are woken after the lock is released, so they do not wake
// only to block on it.
void ViewServer::Publish(std::string frame, const std::string& map, int mapVersion) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->frame = std::move(frame);
    ++impl_->frameSeq;
    // The map text is copied only when it changed.
    if (mapVersion != impl_->mapVersion) {
      impl_->map = map;
      impl_->mapVersion = mapVersion;
    }
  }
  impl_->changed.notify_all();
}

void ViewServer::AddPictures(std::vector<std::pair<std::uint64_t, ViewPicture>> pictures) {
  if (pictures.empty()) return;
  std::lock_guard lock(impl_->mutex);
  for (auto& [id, p] : pictures) impl_->pictures[id] = std::move(p);
}

void ViewServer::Say(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  {
    std::lock_guard lock(impl_->mutex);
    for (const std::string& l : lines) {
      // Numbers start at 1, so a cursor of 0 means "nothing seen". They keep rising when old lines
      // are dropped, which keeps the cursors valid.
      impl_->lines.emplace_back(++impl_->lineSeq, l);
      if (impl_->lines.size() > kKeptLines) impl_->lines.pop_front();
    }
  }
  impl_->changed.notify_all();
}

// Never waits; an empty queue gives nullopt, so the game loop can ask on each turn.
std::optional<std::string> ViewServer::TakeCommand() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->commands.empty()) return std::nullopt;
  std::string c = std::move(impl_->commands.front());
  impl_->commands.pop_front();
  return c;
}

bool ViewServer::HasCommand() const {
  std::lock_guard lock(impl_->mutex);
  return !impl_->commands.empty();
}

// Called from HTTP threads. False means the line was dropped, either too long or with kMostQueued
// already waiting.
bool ViewServer::Queue(std::string line) {
  if (line.size() > kLongestCommand) return false;
  std::lock_guard lock(impl_->mutex);
  if (impl_->commands.size() >= kMostQueued) return false;
  impl_->commands.push_back(std::move(line));
  return true;
}

int ViewServer::streams() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->streams;
}

// Runs the view until the session is over or a signal arrives. Returns 2 when the data folder, the
// session or the server cannot be set up, otherwise 0.
int RunView(const ViewOptions& o, std::ostream& out, std::ostream& err) {
  // The demo starts from a fresh data folder (a temporary one unless given).
  std::optional<ScratchFolder> scratch;
  // Declared before the session, and so destroyed after it: the folder outlasts everything that
  // stores files in it.
  if (o.demo) scratch.emplace(o.dataDir, "campus-view-demo");
  const fs::path dataDir = scratch ? scratch->path() : o.dataDir;
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  if (ec) {
    err << "campus view: cannot make the data folder " << dataDir.string() << ": " << ec.message() << "\n";
    return 2;
  }
  RunnerOptions options;
  options.game = o.game;
  options.dataDir = dataDir;
  options.storeFile = dataDir / "store.sqlite3";
  options.reportPasses = true;
  options.offline = o.offline;
  options.deploy = o.deploy;

  std::ostringstream said;  // what the session prints, passed on to the page line by line
  PlaySession session(options, said);
  std::string error;
  if (!session.Start(error)) {
    err << "campus view: " << error << "\n";
    return 2;
  }
  // Frames run in real time here: transfers finish whenever they do, as on a device.
  WebClient::SetSettleEachFrame(false);
  ViewServer server;
  if (!server.Start(o.port, error)) {
    err << "campus view: " << error << "\n";
    return 2;
  }
  out << "campus view: open http://" << kLoopback << ":" << server.port() << "/ in a browser (Ctrl-C stops)"
      << std::endl;

  // What the session printed goes to the page and to the terminal.
  auto passOn = [&] {
    const std::string text = said.str();
    if (text.empty()) return;
    // Emptied right after copying, so each piece of output is passed on once, though both the hook
    // and the loop call this.
    said.str({});
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    for (const std::string& l : lines) out << l << "\n";
    out.flush();
    server.Say(lines);
  };

  // Every frame the session runs, commands included, is shown and paced to wall time.
  ViewState state;
  using Clock = std::chrono::steady_clock;
  const auto frameTime = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / PlaySession::kFps));
  auto next = Clock::now();
  session.SetFrameHook([&] {
    // Nobody watching, nothing to read: the game alone pays for its frames.
    if (server.streams() > 0) {
      std::string shown = state.Frame(*session.engine());  // first: it may read the map anew
      server.Publish(std::move(shown), state.map(), state.mapVersion());
      // The state hands out each picture a single time, so the server has to keep them for pages
      // that connect later.
      server.AddPictures(state.TakeNewPictures());
    }
    passOn();
    next += frameTime;
    // A lag of up to 15 frames is made up, since sleeping until a past moment returns at once.
    // Beyond that the missed time is dropped.
    const auto now = Clock::now();
    // A frame that ran late starts the count afresh rather than racing to catch up.
    if (now > next + 15 * frameTime)
      next = now;
    else
      std::this_thread::sleep_until(next);
    return server.HasCommand() || gInterrupted.load();
  });

  // The flag outlives a call, so it is cleared lest a signal from an earlier run end this one
  // immediately.
  gInterrupted = false;
  auto previousInt = std::signal(SIGINT, OnInterrupt);
  auto previousTerm = std::signal(SIGTERM, OnInterrupt);

  std::vector<std::string> demo;
  if (o.demo) {
    std::istringstream in(DemoScriptFor(o.game));
    // Dropping blank lines here is what lets the loop below index the first non-blank character
    // without checking.
    for (std::string l; std::getline(in, l);)
      if (l.find_first_not_of(" \t") != std::string::npos) demo.push_back(l);
  }
  std::size_t demoLine = 0;
  double demoReady = 0;
  auto run = [&](const std::string& line) {
    said << "> " << line << "\n";
    session.Run(line);
    passOn();
  };
  while (!gInterrupted && !session.over()) {
    // Commands from the page go before the demo: the queue is emptied, one per turn, before the
    // next demo line runs.
    if (std::optional<std::string> c = server.TakeCommand()) {
      run(*c);
      continue;
    }
    const double now = session.engine()->time.unscaledTime;
    if (demoLine < demo.size() && now >= demoReady) {
      const std::string line = demo[demoLine++];
      // Remarks in the script are shown but not run, and set no pause, so the line after one may
      // follow on the next turn.
      if (line[line.find_first_not_of(" \t")] == '#') {
        said << line << "\n";
      } else {
        run(line);
        // Counted from the command's end, in engine time: one that finishes at 12.5 lets the next
        // start at 13.5.
        demoReady = session.engine()->time.unscaledTime + kDemoPause;
      }
      if (demoLine == demo.size()) said << "(the demo is over; the game goes on)\n";
      continue;
    }
    session.Idle();
    passOn();
  }
  // The earlier handlers come back before the final save, so from here Ctrl-C acts as it did
  // before the view started.
  std::signal(SIGINT, previousInt);
  std::signal(SIGTERM, previousTerm);
  // The hook refers to the server, the state and other locals destroyed before the session, so it
  // must not stay set. Without it the closing "quit" is neither paced nor published.
  session.SetFrameHook({});
  // Leaving saves the player's place, as quitting the terminal game does.
  if (!session.over()) session.Run("quit", false);
  passOn();
  server.Stop();
  out << "campus view: stopped" << std::endl;
  return 0;
}

}  // namespace campus::app
