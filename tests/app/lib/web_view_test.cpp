// The web view's HTTP side over a real loopback connection: the page and its files, the map,
// the stream's events, pictures, and the commands it queues, with requests from other sites and
// oversized or excess commands turned away.

#include "app/lib/web_view.h"

#include <httplib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/lib/web_assets.h"

namespace campus::app {
namespace {

using ::testing::HasSubstr;

// Each test gets its own server and a client connected to it. The client is declared last and so
// destroyed first, which drops its connection before the server goes away.
class ViewServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // Port 0 lets the system choose a free port, so tests can run side by side. The number is
    // known only after the start, hence the client is made afterwards.
    ASSERT_TRUE(server.Start(0, error)) << error;
    client = std::make_unique<httplib::Client>("127.0.0.1", server.port());
    client->set_read_timeout(5, 0);
  }
  ViewServer server;
  std::unique_ptr<httplib::Client> client;
};

TEST_F(ViewServerTest, ServesThePageItsFilesAndTheMap) {
  auto page = client->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_THAT(page->body, HasSubstr("<script src=\"/view.js\">"));
  EXPECT_THAT(page->get_header_value("Content-Type"), HasSubstr("text/html"));
  for (const char* file : {"/view.js", "/view.css", "/index.html"}) {
    auto r = client->Get(file);
    ASSERT_TRUE(r) << file;
    EXPECT_EQ(r->status, 200) << file;
    EXPECT_FALSE(r->body.empty()) << file;
  }
  auto missing = client->Get("/nothing.js");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  // The arguments are the frame, the map and the map's version; the map route then returns the
  // published text unchanged.
  server.Publish("{\"f\":1}", "{\"v\":3}", 3);
  auto map = client->Get("/map");
  ASSERT_TRUE(map);
  EXPECT_EQ(map->body, "{\"v\":3}");
}

TEST_F(ViewServerTest, ThePageNamesNoOutsideAddress) {
  // Looks through the built-in files themselves, without a request. The last pattern catches
  // quoted addresses that begin with two slashes and take over the page's scheme.
  for (const WebAsset& a : WebAssets()) {
    EXPECT_EQ(a.text.find("http:"), std::string_view::npos) << a.path;
    EXPECT_EQ(a.text.find("https:"), std::string_view::npos) << a.path;
    EXPECT_EQ(a.text.find("\"//"), std::string_view::npos) << a.path;
  }
}

TEST_F(ViewServerTest, RequestsForAnotherHostAndCommandsFromAnotherSiteAreRefused) {
  // The connection still goes to the loopback server; the Host header alone names another site and
  // is enough for a refusal.
  auto foreign = client->Get("/", {{"Host", "campus.example:80"}});
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 403);
  auto crossSite = client->Post("/command", {{"Origin", "http://campus.example"}}, "press /Menu/Main/Exit", "text/plain");
  ASSERT_TRUE(crossSite);
  EXPECT_EQ(crossSite->status, 403);
  // The status alone would not show whether the command had been queued before the refusal, so the
  // queue is checked too.
  EXPECT_FALSE(server.HasCommand());
  const std::string own = "http://127.0.0.1:" + std::to_string(server.port());
  auto sameSite = client->Post("/command", {{"Origin", own}}, "go 1 2\nquit", "text/plain");
  ASSERT_TRUE(sameSite);
  EXPECT_EQ(sameSite->status, 202);
  // Only the first line: one request is one command.
  EXPECT_EQ(server.TakeCommand(), std::optional<std::string>("go 1 2"));
  EXPECT_EQ(server.TakeCommand(), std::nullopt);
}

TEST_F(ViewServerTest, OversizedAndExcessCommandsAreRefused) {
  // One character over the limit, the smallest length that must be refused.
  auto big = client->Post("/command", std::string(ViewServer::kLongestCommand + 1, 'a'), "text/plain");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
  // Fills the queue directly, without HTTP, so that the request after it is the first one too
  // many.
  for (std::size_t i = 0; i < ViewServer::kMostQueued; ++i) ASSERT_TRUE(server.Queue("wait 1")) << i;
  auto excess = client->Post("/command", "attack", "text/plain");
  ASSERT_TRUE(excess);
  EXPECT_EQ(excess->status, 429);
  // In order, oldest first.
  EXPECT_EQ(server.TakeCommand(), std::optional<std::string>("wait 1"));
}

TEST_F(ViewServerTest, TheStreamSendsTheLatestFrameAndWhatTheGameSaid) {
  // Both are handed over before the client connects, so the stream must begin with what is already
  // waiting.
  server.Say({"> press play", "  opened HUD"});
  server.Publish("{\"f\":7}", "{}", 1);
  std::string received;
  // Returning false makes the client break off the request, which otherwise would not end. The
  // result then reports a cancelled request, so the test checks the text received and not the
  // result.
  auto r = client->Get("/stream", [&](const char* data, std::size_t n) {
    received.append(data, n);
    return received.find("event: frame") == std::string::npos;  // stop once a frame came
  });
  EXPECT_THAT(received, HasSubstr("event: said\ndata: [\"> press play\",\"  opened HUD\"]\n\n"));
  EXPECT_THAT(received, HasSubstr("event: frame\ndata: {\"f\":7}\n\n"));
}

TEST_F(ViewServerTest, PicturesAreServedByTheirId) {
  server.AddPictures({{42, ViewPicture{1, 1, {1, 2, 3, 4}}}});
  auto r = client->Get("/picture/42");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  // The body is the bare pixel bytes, so the width has to travel in a header.
  EXPECT_EQ(r->body, std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(r->get_header_value("X-Width"), "1");
  auto missing = client->Get("/picture/43");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

TEST_F(ViewServerTest, ASecondViewCannotTakeAPortInUse) {
  ViewServer second;
  std::string error;
  // The fixture's server still holds this port. If the second could bind it as well, connections
  // might reach either one.
  EXPECT_FALSE(second.Start(server.port(), error));
  EXPECT_THAT(error, HasSubstr("cannot listen on 127.0.0.1:" + std::to_string(server.port())));
  // The first still answers alone.
  auto page = client->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
}

}  // namespace
}  // namespace campus::app
