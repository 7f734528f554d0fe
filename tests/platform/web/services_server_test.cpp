/*
 * Runs the services server on a local port over a temporary folder and reads it back through the
 * web client. The fixture writes the folder before each test, the test starts the server on the
 * folder it chooses, and Get needs that running server for its base URL. The tests cover the two
 * lookup endpoints, plain files, paths that climb out of the folder, and the error text of a
 * failed start.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "platform/web/services_server.h"
#include "platform/web/web_request.h"

namespace fs = std::filesystem;
using campus::ServicesServer;
using campus::WebRequest;

namespace {

class ServicesServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random number makes it unlikely that two test processes running at once share a folder.
    root = fs::temp_directory_path() / ("campus-serve-" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "CrossPromotion" / "Icons");
    Write("CrossPromotion/groups.json", R"({"com.example.campus": "Group3"})");
    Write("CrossPromotion/enabled.json", R"({"com.example.campus": "1"})");
    Write("CrossPromotion/Icons/a.png", "PNGDATA");
    Write("VexoAnalytics/com.example.campus.json", R"({"AnalyticsEnabled": true})");
  }
  void TearDown() override {
    // The server goes first, so nothing is serving from the folder while its files are removed.
    server.reset();
    fs::remove_all(root);
  }
  void Serve(const fs::path& folder) {
    server = std::make_unique<ServicesServer>(folder);
    std::string error;
    // Port 0 leaves the choice of a free port to the system. A failed ASSERT returns from Serve
    // only, so the calling test would still go on.
    ASSERT_TRUE(server->Start(0, error)) << error;
  }
  void Write(const std::string& rel, const std::string& text) {
    // An ofstream does not create missing directories, and VexoAnalytics is made only by this
    // line.
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel, std::ios::binary) << text;
  }
  WebRequest Get(const std::string& path) {
    WebRequest r = WebRequest::Get(server->BaseURL() + path);
    r.SendAndWait();
    return r;
  }

  fs::path root;
  std::unique_ptr<ServicesServer> server;
};

TEST_F(ServicesServerTest, ServesTheFolderAndItsTwoEndpoints) {
  Serve(root);

  const struct {
    const char* path;
    long status;
    const char* body;
    const char* type;
  } cases[] = {
      {"CrossPromotion/GroupsController.php?unique_identifier=com.example.campus", 200, "Group3", "text/plain"},
      {"CrossPromotion/GroupsController.php?unique_identifier=com.other", 200, "unregistered package", "text/plain"},
      {"CrossPromotion/EnableController.php?unique_identifier=com.example.campus", 200, "1", "text/plain"},
      {"CrossPromotion/EnableController.php?unique_identifier=com.other", 200, "0", "text/plain"},
      {"VexoAnalytics/com.example.campus.json?random=4.5", 200, R"({"AnalyticsEnabled": true})", "application/json"},
      {"CrossPromotion/Icons/a.png?random=1", 200, "PNGDATA", "image/png"},
      {"CrossPromotion/Icons/missing.png", 404, nullptr, nullptr},
      {"", 200, "campus services\n", "text/plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    WebRequest r = Get(c.path);
    EXPECT_EQ(r.responseCode(), c.status);
    // A null body marks a case where the status alone is checked, as for the 404.
    if (c.body) {
      EXPECT_EQ(r.text(), c.body);
      // With position 0, rfind can match only at the start, so a charset after the type is
      // accepted.
      EXPECT_EQ(r.contentType().rfind(c.type, 0), 0u) << r.contentType();
    }
  }
}

TEST_F(ServicesServerTest, NothingOutsideTheFolderIsServed) {
  Serve(root / "CrossPromotion");
  // The analytics document lies beside the served folder, not in it.
  for (const char* path : {"../VexoAnalytics/com.example.campus.json", "%2e%2e/VexoAnalytics/com.example.campus.json",
                           "Icons/../../VexoAnalytics/com.example.campus.json"}) {
    SCOPED_TRACE(path);
    WebRequest r = Get(path);
    // The status is left open; what counts is that the content of a file that does exist does not
    // come back.
    EXPECT_NE(r.text(), R"({"AnalyticsEnabled": true})");
  }
  // Shows that the server is up and answering, so the checks above did not pass merely because
  // nothing was served.
  EXPECT_EQ(Get("Icons/a.png").text(), "PNGDATA");
}

TEST_F(ServicesServerTest, ASecondServerCannotTakeAPortInUse) {
  Serve(root);
  ServicesServer second(root);
  std::string error;
  EXPECT_FALSE(second.Start(server->port(), error));
  EXPECT_NE(error.find("cannot listen on 127.0.0.1:" + std::to_string(server->port())), std::string::npos) << error;
  // The first still answers every request alone.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Get("CrossPromotion/Icons/a.png").text(), "PNGDATA");
}

TEST(ServicesServerStart, AMissingFolderIsReported) {
  ServicesServer server(fs::temp_directory_path() / "campus-no-such-services-folder");
  std::string error;
  EXPECT_FALSE(server.Start(0, error));
  EXPECT_NE(error.find("no services folder"), std::string::npos);
}

}  // namespace
