#pragma once
// A loopback HTTP server for tests, started on a free port: each path answers as the test
// declares it (status, body, content type), or misbehaves on purpose (answers late, closes the
// connection in the middle of the body). Paths it does not know answer 404.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace webtest {

struct Answer {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain";
  /// Milliseconds before answering.
  int delayMs = 0;
  /// Announce the body's full length but close the connection after this many bytes (-1: no).
  int cutAfter = -1;
};

class FaultServer {
 public:
  FaultServer() {
    server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      ++hits;
      Answer a;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        paths_.push_back(req.path);
        auto it = answers_.find(req.path);
        if (it == answers_.end()) {
          res.status = 404;
          res.set_content("no such path", "text/plain");
          return;
        }
        a = it->second;
      }
      if (a.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a.delayMs));
      res.status = a.status;
      if (a.cutAfter >= 0) {
        const std::string body = a.body;
        const std::size_t cut = static_cast<std::size_t>(a.cutAfter);
        res.set_content_provider(body.size(), a.contentType,
                                 [body, cut](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                   if (offset >= cut) return false;  // drops the connection
                                   sink.write(body.data() + offset, cut - offset);
                                   return true;
                                 });
        return;
      }
      res.set_content(a.body, a.contentType);
    });
    // One request per connection, so stopping never waits on an idle keep-alive connection.
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    // Bound before the thread starts, so early requests wait in the listen queue.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Stopping a server that has not begun listening would leave it listening for good.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FaultServer() {
    server_.stop();
    thread_.join();
  }
  FaultServer(const FaultServer&) = delete;

  void Set(const std::string& path, Answer a) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[path] = std::move(a);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::string Base() const { return Url("/"); }
  std::vector<std::string> Paths() {
    std::lock_guard<std::mutex> lock(mutex_);
    return paths_;
  }

  std::atomic<int> hits{0};

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::vector<std::string> paths_;
};

}  // namespace webtest
