#pragma once
// The platform's HTTP client: GET requests on libcurl's multi interface, shared by every service.
// Transfers advance while frames run (the web system polls them once per frame); a routine
// awaits a request with `co_await request`; a caller that must have the answer at once blocks in
// real time with SendAndWait, at most the request's timeout. Every finished request is recorded
// (method, URL, status or network error) and written to the log.
//
// Where time is simulated (scenarios, the terminal game) the client settles every transfer in
// flight before a frame goes on, so a request completes in the frame after it was sent and runs
// stay deterministic. Offline, every request fails at network level without going out.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/routine.h"

namespace campus {

namespace detail {
struct WebTransfer;
}

/// An HTTP GET and, once done, its outcome. Copies name the same transfer.
class WebRequest {
 public:
  WebRequest() = default;
  static WebRequest Get(std::string url);

  const std::string& url() const;
  /// Seconds the whole transfer may take; 0: the client's default (WebClient::defaultTimeout).
  void SetTimeout(double seconds);
  double timeout() const;

  /// Starts the transfer (once; later calls do nothing). Returns this request, so routines can
  /// write `co_await request.Send();`.
  WebRequest& Send();
  /// Sends if needed and blocks in real time until the request is done.
  void SendAndWait();

  bool isValid() const { return static_cast<bool>(t_); }
  bool isDone() const;
  /// The server answered with an HTTP error status (400 and above).
  bool isHttpError() const;
  /// The request failed before a complete answer arrived: no connection, DNS, TLS, timeout,
  /// a body cut short or too large, offline.
  bool isNetworkError() const;
  /// The error text: empty when the request succeeded.
  std::string error() const;
  /// The HTTP status (0 without an answer).
  long responseCode() const;
  /// The response body (text and bytes alike).
  const std::string& text() const;
  /// The response's Content-Type header, if any.
  const std::string& contentType() const;

  /// `co_await request` inside a routine: sends it if needed and resumes in the first frame in
  /// which it is done.
  detail::UntilAwaiter operator co_await();

 private:
  std::shared_ptr<detail::WebTransfer> t_;
};

/// One finished request, as recorded.
struct WebRecord {
  std::string method;
  std::string url;
  long status = 0;    // 0 when no answer came
  std::string error;  // network error text, or the HTTP error line
};

/// The process-wide client (class-level).
class WebClient {
 public:
  /// Seconds a request without its own timeout may take.
  static inline double defaultTimeout = 30;
  /// The largest response body accepted; a larger one fails the request at network level.
  static inline std::size_t maxBodyBytes = 16u << 20;

  /// Advances every transfer without blocking and completes those that finished.
  static void Poll();
  /// Blocks until no transfer is in flight (each ends at the latest at its timeout).
  static void Settle();
  /// Whether a frame settles the transfers in flight (simulated time) or only polls them.
  static void SetSettleEachFrame(bool settle) { settleEachFrame_ = settle; }
  static bool SettleEachFrame() { return settleEachFrame_; }
  static std::size_t InFlight();

  /// From now on every request fails at network level / goes out again.
  static void SetOffline(bool offline) { offline_ = offline; }
  static bool Offline() { return offline_; }

  /// What went out, in order of completion. Like the log they outlive a relaunch.
  static const std::vector<WebRecord>& Records() { return records_; }
  static void ClearRecords() { records_.clear(); }
  /// A random real number in [0, 100) in its shortest text form, for "?random=" parameters
  /// that keep caches from answering. Drawn apart from the game's random numbers, so fetching
  /// never changes what the game draws.
  static std::string CacheBuster();
  /// The URL without its cache-busting "random" query parameter.
  static std::string WithoutRandom(const std::string& url);

 private:
  friend class WebRequest;
  static void Start(const std::shared_ptr<detail::WebTransfer>& t);
  static void WaitFor(const detail::WebTransfer& t);
  static void Drain();
  static void Record(const detail::WebTransfer& t);

  static inline bool settleEachFrame_ = false;
  static inline bool offline_ = false;
  static inline std::vector<WebRecord> records_{};
};

}  // namespace campus
