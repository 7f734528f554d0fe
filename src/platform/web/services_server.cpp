/*
 * Serves a folder over HTTP on the loopback interface, with two endpoints whose answers come from
 * JSON tables. Start installs one handler for every GET path and then opens the port; the handler
 * tries the root, then the two endpoint names, then a plain file. It reaches the folder through a
 * raw pointer to Impl, so Stop has to join the listening thread before Impl goes, as the
 * destructor does.
 */
#include "platform/web/services_server.h"

#include <httplib.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/engine/atomic_file.h"
#include "platform/web/loopback_listen.h"

namespace campus {

namespace fs = std::filesystem;

namespace {

/// The text a JSON table {"PACKAGE": "answer"} gives a package; nothing when absent.
std::optional<std::string> TableAnswer(const fs::path& file, const std::string& package) {
  std::string text;
  if (!ReadWholeFile(file, text)) return std::nullopt;
  // With exceptions off, text that is not JSON gives a discarded value, which is no object and so
  // counts as no answer.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_object()) return std::nullopt;
  auto it = doc.find(package);
  if (it == doc.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

const char* ContentType(const fs::path& p) {
  const std::string ext = p.extension().string();
  if (ext == ".json") return "application/json";
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".txt") return "text/plain";
  return "application/octet-stream";
}

/// The file a request path names inside the root, or nothing when it names none or leaves it.
std::optional<fs::path> Inside(const fs::path& root, const std::string& requestPath) {
  // Folds the dots away first: "/a/../b" becomes "b", while "/a/../../b" becomes "../b" and is
  // refused.
  fs::path rel = fs::path(requestPath).relative_path().lexically_normal();
  if (rel.empty() || *rel.begin() == "..") return std::nullopt;
  std::error_code ec;
  // Resolves symbolic links too, so a link that leads out of the root is caught by the comparison
  // below.
  fs::path full = fs::weakly_canonical(root / rel, ec);
  if (ec) return std::nullopt;
  const fs::path canonicalRoot = fs::weakly_canonical(root, ec);
  // Compares whole path components; by plain text "/data2/x" would pass as lying inside "/data".
  auto [r, f] = std::mismatch(canonicalRoot.begin(), canonicalRoot.end(), full.begin(), full.end());
  if (r != canonicalRoot.end()) return std::nullopt;
  if (!fs::is_regular_file(full, ec)) return std::nullopt;
  return full;
}

}  // namespace

struct ServicesServer::Impl {
  fs::path root;
  httplib::Server server;
  std::thread thread;
};

ServicesServer::ServicesServer(fs::path root) : impl_(std::make_unique<Impl>()) { impl_->root = std::move(root); }

// A std::thread destroyed while joinable ends the program, so the thread is joined first.
ServicesServer::~ServicesServer() { Stop(); }

std::string ServicesServer::GroupAnswer(const fs::path& folder, const std::string& package) {
  // An unregistered package gets a text without the word the game looks for.
  return TableAnswer(folder / "groups.json", package).value_or("unregistered package");
}

std::string ServicesServer::EnableAnswer(const fs::path& folder, const std::string& package) {
  return TableAnswer(folder / "enabled.json", package).value_or("0");
}

bool ServicesServer::Start(int port, std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(impl_->root, ec)) {
    error = "no services folder at " + impl_->root.string();
    return false;
  }
  Impl* impl = impl_.get();
  impl->server.Get(R"(/.*)", [impl](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/") {
      // The root answers, so the server also serves as the connectivity probe.
      res.set_content("campus services\n", "text/plain");
      return;
    }
    const fs::path path(req.path);
    const std::string name = path.filename().string();
    // The endpoints answer in any folder, from the tables next to them:
    // "/shop/EnableController.php" reads shop/enabled.json under the root.
    if (name == "GroupsController.php" || name == "EnableController.php") {
      const fs::path rel = path.relative_path().lexically_normal().parent_path();
      if (!rel.empty() && *rel.begin() == "..") {
        res.status = 404;
        return;
      }
      const fs::path dir = impl->root / rel;
      const std::string package = req.get_param_value("unique_identifier");
      res.set_content(name == "GroupsController.php" ? GroupAnswer(dir, package) : EnableAnswer(dir, package),
                      "text/plain");
      return;
    }
    auto file = Inside(impl->root, req.path);
    std::string body;
    if (!file || !ReadWholeFile(*file, body)) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    res.set_content(body, ContentType(*file));
  });
  // One request per connection: stopping the server never waits on an idle keep-alive connection.
  impl->server.set_keep_alive_max_count(1);
  // The handler and the keep-alive limit are in place before the port opens, so the first request
  // already finds them.
  port_ = ListenOnLoopback(impl->server, port, impl->thread);
  if (port_ == 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port);
    return false;
  }
  return true;
}

void ServicesServer::Stop() {
  if (!impl_) return;
  // Without a thread there is nothing to stop, so calling this before Start or a second time does
  // nothing.
  if (impl_->thread.joinable()) {
    impl_->server.stop();
    impl_->thread.join();
  }
}

std::string ServicesServer::BaseURL() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

}  // namespace campus
