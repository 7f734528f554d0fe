/*
 * Runs GET requests through one shared libcurl multi handle. A WebRequest is a shared pointer to a
 * WebTransfer; Send passes it to Start, which sets up an easy handle and puts the transfer on the
 * active list. Perform moves bytes, with OnBody and OnHeader filling the transfer, and Drain takes
 * finished transfers off the list, sets their outcome and records them. Poll does one such round,
 * while Settle and WaitFor repeat it until they have what they wait for. The list has no lock, so
 * callers must stay on one thread.
 */
#include "platform/web/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <random>
#include <mutex>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace campus {

namespace detail {

/// One transfer and its outcome; the client keeps it alive while it is in flight.
struct WebTransfer {
  std::string url;
  double timeout = 0;
  // Set by Start and not cleared again, so a transfer goes out once however many copies of its
  // request are sent.
  bool sent = false;
  bool done = false;
  bool httpError = false;
  bool networkError = false;
  bool tooLarge = false;
  // Read only after a successful transfer, so it stays 0 on a network error even if a status line
  // had arrived.
  long status = 0;
  std::string error;
  std::string body;
  std::string contentType;
  std::string statusLine;
  CURL* easy = nullptr;
  char errbuf[CURL_ERROR_SIZE] = {};

  ~WebTransfer() {
    // libcurl wants a handle off its multi handle before cleanup; Drain removes it, and the active
    // list holds the transfer until then.
    if (easy) curl_easy_cleanup(easy);
  }
};

}  // namespace detail

namespace {

using detail::WebTransfer;

const std::string kEmpty;

/// The multi handle and the transfers in flight (created on first use).
struct MultiState {
  CURLM* multi = nullptr;
  std::vector<std::shared_ptr<WebTransfer>> active;
};

MultiState& Multi() {
  static MultiState state;
  static std::once_flag once;
  // curl_global_init has to come before other uses of libcurl, and needs to run just once.
  std::call_once(once, [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    state.multi = curl_multi_init();
  });
  return state;
}

std::string Trim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  std::size_t b = 0;
  while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  return s.substr(b);
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<WebTransfer*>(user);
  const std::size_t n = size * count;
  // Checked before appending, so the body does not grow past the limit: at a limit of 100, 90
  // bytes held and 20 arriving abort the transfer.
  if (t->body.size() + n > WebClient::maxBodyBytes) {
    t->tooLarge = true;
    return 0;  // aborts the transfer with a write error
  }
  t->body.append(data, n);
  return n;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<WebTransfer*>(user);
  const std::size_t n = size * count;
  std::string line(data, n);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response (after a redirect or an interim answer): its headers start afresh.
    t->statusLine = Trim(line);
    t->contentType.clear();
    return n;
  }
  const std::size_t colon = line.find(':');
  if (colon != std::string::npos) {
    std::string key = line.substr(0, colon);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    if (key == "content-type") t->contentType = Trim(line.substr(colon + 1));
  }
  return n;
}

void Perform(MultiState& m) {
  int running = 0;
  curl_multi_perform(m.multi, &running);
}

}  // namespace

/// Completes the transfers libcurl reports finished.
void WebClient::Drain() {
  MultiState& m = Multi();
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(m.multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    auto it = std::find_if(m.active.begin(), m.active.end(),
                           [&](const std::shared_ptr<WebTransfer>& t) { return t->easy == msg->easy_handle; });
    if (it == m.active.end()) continue;
    // This copy keeps the transfer alive after it leaves the list, even when no WebRequest refers
    // to it any more.
    std::shared_ptr<WebTransfer> t = *it;
    m.active.erase(it);
    // Copied out now, because removing the handle makes `msg` invalid.
    const CURLcode result = msg->data.result;
    curl_multi_remove_handle(m.multi, t->easy);
    if (result != CURLE_OK) {
      t->networkError = true;
      if (t->tooLarge) {
        t->error = "response body larger than " + std::to_string(WebClient::maxBodyBytes) + " bytes";
      } else {
        t->error = curl_easy_strerror(result);
        if (t->errbuf[0]) t->error += std::string(": ") + t->errbuf;
      }
      t->body.clear();
    } else {
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &t->status);
      // An HTTP error is a complete answer, so its body is kept, unlike that of a network error.
      if (t->status >= 400) {
        t->httpError = true;
        t->error = !t->statusLine.empty() ? t->statusLine : "HTTP " + std::to_string(t->status);
      }
    }
    t->done = true;
    Log::Info("WebRequest: GET " + t->url + ": " +
              (t->networkError ? "network error: " + t->error : std::to_string(t->status)));
    Record(*t);
  }
}

// --- WebRequest ---------------------------------------------------------------------------------

WebRequest WebRequest::Get(std::string url) {
  WebRequest r;
  r.t_ = std::make_shared<WebTransfer>();
  r.t_->url = std::move(url);
  return r;
}

const std::string& WebRequest::url() const { return t_ ? t_->url : kEmpty; }
void WebRequest::SetTimeout(double seconds) {
  if (t_) t_->timeout = seconds < 0 ? 0 : seconds;
}
double WebRequest::timeout() const { return t_ ? t_->timeout : 0; }

WebRequest& WebRequest::Send() {
  if (t_ && !t_->sent) WebClient::Start(t_);
  return *this;
}

void WebRequest::SendAndWait() {
  if (!t_) return;
  Send();
  WebClient::WaitFor(*t_);
}

// An empty request counts as done and failed, so waiting on one ends at once.
bool WebRequest::isDone() const { return !t_ || t_->done; }
bool WebRequest::isHttpError() const { return t_ && t_->httpError; }
bool WebRequest::isNetworkError() const { return !t_ || t_->networkError; }
std::string WebRequest::error() const {
  if (!t_) return "no request";
  return t_->error;
}
long WebRequest::responseCode() const { return t_ ? t_->status : 0; }
const std::string& WebRequest::text() const { return t_ ? t_->body : kEmpty; }
const std::string& WebRequest::contentType() const { return t_ ? t_->contentType : kEmpty; }

detail::UntilAwaiter WebRequest::operator co_await() {
  Send();
  // The condition holds its own share, so the transfer outlives a temporary WebRequest.
  std::shared_ptr<WebTransfer> t = t_;
  return waitUntil([t] { return !t || t->done; });
}

// --- WebClient ----------------------------------------------------------------------------------

void WebClient::Start(const std::shared_ptr<WebTransfer>& t) {
  t->sent = true;
  if (offline_) {
    t->networkError = true;
    t->error = "Could not resolve host: the device is offline";
    // Done before Send returns, without an easy handle, so waiting callers go straight on.
    t->done = true;
    Log::Info("WebRequest: GET " + t->url + ": network error: " + t->error);
    Record(*t);
    return;
  }
  MultiState& m = Multi();
  CURL* e = curl_easy_init();
  t->easy = e;
  const double seconds = t->timeout > 0 ? t->timeout : defaultTimeout;
  const long ms = static_cast<long>(seconds * 1000.0 + 0.5);
  curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ms);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
  // Only the web's own schemes, also after a redirect: a server cannot send the client to a
  // file or another protocol.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
  // libcurl keeps these raw pointers for the whole transfer; the active list's share keeps them
  // valid.
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "campus/1");
  m.active.push_back(t);
  curl_multi_add_handle(m.multi, e);
  // Gets the transfer under way now; its outcome is still set by a later Drain.
  Perform(m);
}

std::size_t WebClient::InFlight() { return Multi().active.size(); }

void WebClient::Poll() {
  static bool polling = false;
  // A call made while a round is running returns at once, so rounds do not nest.
  if (polling) return;
  polling = true;
  MultiState& m = Multi();
  if (!m.active.empty()) {
    Perform(m);
    Drain();
  }
  polling = false;
}

void WebClient::Settle() {
  MultiState& m = Multi();
  while (!m.active.empty()) {
    Perform(m);
    Drain();
    // Sleeps until a socket has work, for at most 50 ms, instead of spinning.
    if (!m.active.empty()) curl_multi_poll(m.multi, nullptr, 0, 50, nullptr);
  }
}

// Moves the other transfers too and completes those that finish. `t` must have been started, or
// the loop has no end.
void WebClient::WaitFor(const WebTransfer& t) {
  MultiState& m = Multi();
  while (!t.done) {
    Perform(m);
    Drain();
    if (!t.done) curl_multi_poll(m.multi, nullptr, 0, 50, nullptr);
  }
}

void WebClient::Record(const WebTransfer& t) {
  records_.push_back({"GET", t.url, t.status, t.error});
}

std::string WebClient::CacheBuster() {
  // A generator of its own with a fixed seed gives the same sequence in each run.
  static std::mt19937 rng{20261224};
  const float r = std::uniform_real_distribution<float>(0.f, 100.f)(rng);
  char buf[32];
  // Rounding in float can yield the upper bound itself, so 100 becomes 0 to keep the range half
  // open.
  auto res = std::to_chars(buf, buf + sizeof buf, r < 100.f ? r : 0.f);
  return std::string(buf, res.ptr);
}

std::string WebClient::WithoutRandom(const std::string& url) {
  for (const char* key : {"?random=", "&random="}) {
    const std::size_t at = url.find(key);
    if (at == std::string::npos) continue;
    // Searching from `at + 1` skips the key's own "&". "a?random=5&x=2" becomes "a?x=2", and
    // "a?x=2&random=5" is cut to "a?x=2".
    const std::size_t end = url.find('&', at + 1);
    if (end == std::string::npos) return url.substr(0, at);
    // Keep the parameters that follow; "?a&b" stays well formed.
    return url.substr(0, at) + (key[0] == '?' ? "?" : "&") + url.substr(end + 1);
  }
  return url;
}

namespace {

/// Advances the transfers once per frame; settles them where time is simulated.
class WebSystem final : public EngineSystem {
 public:
  void Frame(float) override {
    if (WebClient::SettleEachFrame()) WebClient::Settle();
    else WebClient::Poll();
  }
};

// The comma expression makes the registration happen while statics are initialised.
const bool registered = (Engine::RegisterSystemType([] { return std::make_unique<WebSystem>(); }), true);

}  // namespace

}  // namespace campus
