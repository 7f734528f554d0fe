#pragma once
// Listening on the loopback interface with cpp-httplib, the same way for every server of the
// program: the only server on its port, and started only once its listen loop runs.

#include <thread>

namespace httplib {
class Server;
}

namespace campus {

/// Binds `server` to 127.0.0.1:`port` (0: a free port) and runs its listen loop on `thread`,
/// returning once the server listens (or its loop has already ended). Returns the port bound,
/// or 0 when the port cannot be had. httplib's default socket options also set SO_REUSEPORT,
/// which would let a second server bind a port in use and take part of the first's requests;
/// here only SO_REUSEADDR is set, so a port in use is refused. Waiting for the loop matters
/// because stopping a server that has not begun listening leaves its thread listening for ever.
int ListenOnLoopback(httplib::Server& server, int port, std::thread& thread);

}  // namespace campus
