/*
 * Drives the web client against a local server that answers each path with a prepared status,
 * body, delay or cut connection. Requests are sent with SendAndWait or awaited in a routine, then
 * their flags, text and records are compared with what was prepared. The offline switch, the body
 * limit, the records and the settle mode are static and shared between tests, so the fixture or
 * the test itself has to reset them.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/web/web_request.h"
#include "platform/web/fault_server.h"

using campus::WebClient;
using campus::WebRequest;
using webtest::Answer;
using webtest::FaultServer;

namespace {

class WebRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WebClient::SetOffline(false);
    WebClient::ClearRecords();
  }
  void TearDown() override {
    WebClient::SetOffline(false);
    WebClient::maxBodyBytes = savedMax_;
  }
  FaultServer server;
  // Read while the fixture is constructed, before a test body can lower the limit, so TearDown
  // puts back the value that was found.
  std::size_t savedMax_ = WebClient::maxBodyBytes;
};

// One prepared answer and the outcome it must lead to. Both flags false means success; a null body
// means the text is not compared, either because the request fails or because the bytes are
// checked separately.
struct Case {
  const char* name;
  const char* path;
  Answer answer;
  double timeout;
  bool httpError;
  bool networkError;
  const char* body;  // expected body when the request succeeds
};

// Every way a transfer can end, each mapped to exactly one of success, HTTP error or network error.
TEST_F(WebRequestTest, EachOutcomeMapsToOneBranch) {
  const std::string big(4096, 'x');
  const Case cases[] = {
      {"ok", "/ok", {200, "hello", "text/plain"}, 2, false, false, "hello"},
      {"not found", "/missing", {404, "gone", "text/plain"}, 2, true, false, nullptr},
      {"server error", "/boom", {500, "oops", "text/plain"}, 2, true, false, nullptr},
      {"slower than the timeout", "/slow", {200, "late", "text/plain", 300}, 0.05, false, true, nullptr},
      {"closed mid-body", "/cut", {200, std::string(100, 'a'), "text/plain", 0, 10}, 2, false, true, nullptr},
      {"larger than allowed", "/huge", {200, big, "application/octet-stream"}, 2, false, true, nullptr},
      {"garbage is still a body", "/garbage", {200, std::string("\x01\xff\x00zz", 5), "image/png"}, 2, false, false,
       nullptr},
  };
  // The 4096-byte body is four times this limit and the other bodies have at most 100 bytes, so
  // only the one case can run into it.
  WebClient::maxBodyBytes = 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Set(c.path, c.answer);
    WebRequest r = WebRequest::Get(server.Url(c.path));
    r.SetTimeout(c.timeout);
    r.SendAndWait();
    ASSERT_TRUE(r.isDone());
    EXPECT_EQ(r.isHttpError(), c.httpError);
    EXPECT_EQ(r.isNetworkError(), c.networkError);
    // The error text must be empty exactly when neither flag is set, so callers may test either
    // one.
    EXPECT_EQ(r.error().empty(), !c.httpError && !c.networkError) << r.error();
    if (c.body) {
      EXPECT_EQ(r.text(), c.body);
    }
    // A transfer that breaks off must not leave a partial body behind, which matters for the case
    // closed mid-body.
    if (c.networkError) {
      EXPECT_TRUE(r.text().empty());
    }
  }
  // The garbage arrived whole, with the type its server claimed: what it is, is for the reader to say.
  WebRequest g = WebRequest::Get(server.Url("/garbage"));
  g.SendAndWait();
  // The zero byte in the middle and the two letters after it are counted; a body handled as a C
  // string would end after two bytes.
  EXPECT_EQ(g.text().size(), 5u);
  EXPECT_EQ(g.contentType(), "image/png");
}

TEST_F(WebRequestTest, HttpErrorTextIsTheStatusLine) {
  WebRequest r = WebRequest::Get(server.Url("/nothing-here"));
  r.SendAndWait();
  EXPECT_EQ(r.responseCode(), 404);
  EXPECT_EQ(r.error(), "HTTP/1.1 404 Not Found");
}

TEST_F(WebRequestTest, NoServerAndNoHostAreNetworkErrors) {
  // A port nobody listens on: take a free one from a server that is gone again.
  std::string refused;
  {
    // Destroyed at the end of this block, which frees its port, while the URL string declared
    // outside lives on.
    FaultServer gone;
    refused = gone.Url("/x");
  }
  for (const std::string& url : {refused, std::string("http://campus-test-host.invalid/"), std::string("not a url")}) {
    SCOPED_TRACE(url);
    WebRequest r = WebRequest::Get(url);
    r.SetTimeout(2);
    r.SendAndWait();
    EXPECT_TRUE(r.isNetworkError());
    EXPECT_FALSE(r.isHttpError());
    EXPECT_FALSE(r.error().empty());
  }
}

TEST_F(WebRequestTest, RedirectsAreFollowedButOnlyToTheWeb) {
  httplib::Server redirector;
  const std::string target = server.Url("/ok");
  server.Set("/ok", {200, "landed", "text/plain"});
  redirector.Get("/web", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(target); });
  redirector.Get("/file", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
  // One request per connection, so an idle kept-alive connection does not hold up the stop and
  // join at the end.
  redirector.set_keep_alive_max_count(1);
  const int port = redirector.bind_to_any_port("127.0.0.1");
  // The port is already bound here, so its number is known before the thread runs; the loop below
  // waits until the server is running before a request is sent.
  std::thread t([&] { redirector.listen_after_bind(); });
  while (!redirector.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  WebRequest web = WebRequest::Get(base + "/web");
  web.SendAndWait();
  EXPECT_EQ(web.text(), "landed");
  EXPECT_EQ(web.responseCode(), 200);

  WebRequest file = WebRequest::Get(base + "/file");
  file.SendAndWait();
  EXPECT_TRUE(file.isNetworkError());
  // Lines of a Unix passwd file begin with a user name and a colon, so this text would show that
  // the local file had been read.
  EXPECT_EQ(file.text().find("root:"), std::string::npos);
  redirector.stop();
  // The checks above are EXPECT, which do not return from the test. An ASSERT that returned before
  // this join would destroy a joinable thread and end the program.
  t.join();
}

TEST_F(WebRequestTest, OfflineRequestsFailWithoutGoingOut) {
  server.Set("/ok", {200, "hello"});
  WebClient::SetOffline(true);
  WebRequest r = WebRequest::Get(server.Url("/ok"));
  r.SendAndWait();
  EXPECT_TRUE(r.isNetworkError());
  // The server counts what reaches it, so zero proves that the request failed before any
  // connection was made.
  EXPECT_EQ(server.hits.load(), 0);
  WebClient::SetOffline(false);
  WebRequest back = WebRequest::Get(server.Url("/ok"));
  back.SendAndWait();
  EXPECT_EQ(back.text(), "hello");
  // ASSERT, because the lines below index into the records. The offline request is recorded too,
  // with status 0 and an error text.
  ASSERT_EQ(WebClient::Records().size(), 2u);
  EXPECT_EQ(WebClient::Records()[0].status, 0);
  EXPECT_FALSE(WebClient::Records()[0].error.empty());
  EXPECT_EQ(WebClient::Records()[1].status, 200);
}

TEST_F(WebRequestTest, RecordsAndTheLogNameEveryFinishedRequest) {
  server.Set("/doc.json", {200, "{}", "application/json"});
  // Passed to Contains as the starting point, so lines logged by earlier tests cannot satisfy the
  // check.
  const std::size_t logBefore = campus::Log::Size();
  WebRequest r = WebRequest::Get(server.Url("/doc.json?random=12.5"));
  r.SendAndWait();
  ASSERT_EQ(WebClient::Records().size(), 1u);
  EXPECT_EQ(WebClient::Records()[0].method, "GET");
  EXPECT_EQ(WebClient::Records()[0].status, 200);
  EXPECT_TRUE(campus::Log::Contains("WebRequest: GET " + server.Url("/doc.json?random=12.5") + ": 200", logBefore));
  EXPECT_EQ(WebClient::WithoutRandom(WebClient::Records()[0].url), server.Url("/doc.json"));
}

TEST(WebClientText, WithoutRandomKeepsTheOtherParameters) {
  EXPECT_EQ(WebClient::WithoutRandom("http://h/a.json?random=3.5"), "http://h/a.json");
  // With the random parameter in front, the question mark has to stay for the parameter that
  // follows it.
  EXPECT_EQ(WebClient::WithoutRandom("http://h/a?random=3.5&b=1"), "http://h/a?b=1");
  EXPECT_EQ(WebClient::WithoutRandom("http://h/a?b=1&random=3.5"), "http://h/a?b=1");
  EXPECT_EQ(WebClient::WithoutRandom("http://h/a?b=1"), "http://h/a?b=1");
  for (int i = 0; i < 100; ++i) {
    // The value is drawn at random, so the range from 0 up to but not including 100 is tried a
    // hundred times; stod throws if the text is no number.
    const double r = std::stod(WebClient::CacheBuster());
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 100);
  }
}

/// Awaits one request in a routine and notes the frame it resumed in.
class Fetcher : public campus::Component {
  CAMPUS_TYPE(Fetcher, campus::Component)
 public:
  std::string url;
  std::string body;
  std::int64_t sentFrame = -1;
  // Stays at -1 until the request has finished; the test loop ticks for as long as it is negative.
  std::int64_t doneFrame = -1;
  void Started() override { StartRoutine(fetch()); }

 private:
  campus::Routine fetch() {
    WebRequest r = WebRequest::Get(url);
    sentFrame = campus::EngineTime().frameCount;
    co_await r;
    // Nothing suspends between this line and the next, so once the test sees doneFrame set, body
    // is set as well.
    doneFrame = campus::EngineTime().frameCount;
    body = r.text();
  }
};
CAMPUS_DEFINE_TYPE(Fetcher) {}

// Where time is simulated a request completes in the frame after it was sent; where frames run
// in real time, frames go on while the transfer is in flight.
TEST_F(WebRequestTest, RoutinesAwaitRequestsAcrossFrames) {
  server.Set("/a", {200, "A"});
  server.Set("/slow", {200, "S", "text/plain", 300});
  for (bool settle : {true, false}) {
    SCOPED_TRACE(settle ? "settled" : "polled");
    WebClient::SetSettleEachFrame(settle);
    campus::Engine engine;
    auto* f = engine.CreateNode("F")->AddComponent<Fetcher>();
    // Set after AddComponent, so the test relies on Started running no earlier than the first
    // Tick.
    f->url = server.Url(settle ? "/a" : "/slow");
    int frames = 0;
    // The cap makes a request that never completes fail the checks below instead of hanging the
    // test.
    while (f->doneFrame < 0 && frames < 5000) {
      engine.Tick(1.f / 60);
      ++frames;
      // Simulated frames take almost no real time; without the pause all 5000 could pass before
      // the delayed answer arrives.
      if (!settle) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(f->body, settle ? "A" : "S");
    if (settle) {
      EXPECT_EQ(f->doneFrame, f->sentFrame + 1);
    } else {
      EXPECT_GT(f->doneFrame, f->sentFrame + 1);
    }
  }
  WebClient::SetSettleEachFrame(false);
}

}  // namespace
