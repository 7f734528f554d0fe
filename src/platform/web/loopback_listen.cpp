#include "platform/web/loopback_listen.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace campus {

int ListenOnLoopback(httplib::Server& server, int port, std::thread& thread) {
  constexpr const char* kLoopback = "127.0.0.1";
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
  });
  const int bound = port == 0 ? server.bind_to_any_port(kLoopback) : (server.bind_to_port(kLoopback, port) ? port : -1);
  if (bound <= 0) return 0;
  // Shared ownership keeps the flag alive for the thread after this function returns; `server` is
  // captured by reference and must outlive the thread.
  auto ended = std::make_shared<std::atomic<bool>>(false);
  thread = std::thread([&server, ended] {
    server.listen_after_bind();
    *ended = true;
  });
  while (!server.is_running() && !*ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return bound;
}

}  // namespace campus
