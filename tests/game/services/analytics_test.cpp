/*
 * Checks where the analytics manager gets its configuration, what that configuration switches on,
 * and which events then reach the SDK. The fixture puts the manager on a root set to a chosen
 * server and runs one frame, in which the fetch, any fallback to the packaged copy and the
 * start-up events take place. Server answers, the packaged copy and the offline switch therefore
 * have to be in place before that frame. The tests then compare the manager's fields, the log
 * lines and the recorded events. A table covers the outcomes of the fetch, and single tests cover
 * missing members, a slow server, early events and event names.
 */
#include <gmock/gmock.h>

#include "game/services/vexo_analytics.h"
#include "game/services/services_fixture.h"

using servicestest::kPackage;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class AnalyticsTest : public servicestest::ServicesTest {
 protected:
  /// The document path on the server.
  std::string DocumentPath() const { return std::string("/VexoAnalytics/") + kPackage + ".json"; }
  // Adds the manager and runs the frame that fetches. The timeout is set in between, because the
  // fetch reads it during that frame; on return the outcome has been applied.
  VexoAnalyticsManager* Start(DomainName domain = DomainName::TARVELO_DOT_COM, float timeout = 2) {
    campus::SceneNode* root = Root(domain);
    auto* m = root->AddComponent<VexoAnalyticsManager>();
    m->configurationTimeout = timeout;
    Frames(1);
    return m;
  }
};

const char* kOn = R"({"AnalyticsEnabled": true, "DebugMode": false,
                      "AnalyticsIDs": {"FlurryID": "KEY-1", "OneSignalID": "push-1"}})";

TEST_F(AnalyticsTest, AServedDocumentStartsTheSdkBeforeTheStartUpEvents) {
  server.Set(DocumentPath(), {200, kOn, "application/json"});
  VexoAnalyticsManager* m = Start();
  EXPECT_TRUE(m->_AnalyticsEnabled);
  ASSERT_TRUE(m->_adAnalyticsIDS);
  EXPECT_EQ(m->_adAnalyticsIDS->_FlurryID, "KEY-1");
  EXPECT_EQ(m->_adAnalyticsIDS->_OneSignalID, "push-1");
  ASSERT_EQ(campus::AnalyticsSdk::StartedConfigurations().size(), 1u);
  // The key from the document has to turn up in the configuration the SDK was started with, which
  // ties the fetch to the start.
  EXPECT_NE(campus::AnalyticsSdk::StartedConfigurations()[0].find("KEY-1"), std::string::npos);
  // Pins the order of the start-up events and that there are no others. An SDK started after them
  // would have missed them.
  EXPECT_THAT(Events(), ElementsAre(std::string("GameLaunch_") + kPackage, "VersionNo_3.1.4", "DomainName_TARVELO_DOT_COM"));
  // The request carried a cache-busting number and went to the chosen server's folder.
  ASSERT_EQ(campus::WebClient::Records().size(), 1u);
  // The random number differs from request to request, so it is stripped before the address is
  // compared; the next check makes sure it was there.
  EXPECT_EQ(campus::WebClient::WithoutRandom(campus::WebClient::Records()[0].url), server.Url(DocumentPath()));
  EXPECT_NE(campus::WebClient::Records()[0].url.find("?random="), std::string::npos);
  // Quitting is an event too.
  engine.SendAppQuitting();
  EXPECT_EQ(Events().back(), "OnApplicationQuit");
}

// One row of the table: first what the server, the network and the package offer, then what the
// manager must log and end up with.
struct FetchCase {
  const char* name;
  DomainName domain;
  webtest::Answer answer;  // status 0: nothing served
  bool offline;
  const char* networkError;  // start of the first line's network error text (nullptr: none)
  const char* packaged;  // nullptr: no packaged resource
  // Expected log lines, without the event lines, the per-event notice that analytics are off, and
  // the network error line, which networkError covers.
  std::vector<std::string> lines;
  bool enabled;
  // Zero means that the fetch gave up before sending anything.
  int requests;
  // GoogleTest finds this friend through argument-dependent lookup and prints the row's name
  // instead of the raw bytes of the struct.
  friend void PrintTo(const FetchCase& c, std::ostream* os) { *os << c.name; }
};

class FetchTest : public AnalyticsTest, public testing::WithParamInterface<FetchCase> {};

// How each outcome of the fetch is reported through the facade, and what the manager ends with.
TEST_P(FetchTest, ReportsAndApplies) {
  const FetchCase& c = GetParam();
  campus::WebClient::SetOffline(c.offline);
  if (c.answer.status) server.Set(DocumentPath(), c.answer);
  if (c.packaged) Packaged(c.packaged);
  VexoAnalyticsManager* m = Start(c.domain);
  std::vector<std::string> lines;
  // Start-up events add lines of their own, which would repeat in the rows. The notice dropped
  // here is the one for a refused event; "Analytics are Disabled From Server Side", which reports
  // the document's own switch, stays in the comparison.
  for (const std::string& l : FacadeLines())
    if (l.find("VexoAnalytics EVENT") == std::string::npos && l != "VexoAnalyticsManager: Analytics are disabled From Server")
      lines.push_back(l);
  if (c.networkError) {
    // One error line with the network error, then the packaged copy.
    ASSERT_GE(lines.size(), 2u);
    // Searching backwards from position 0 can match only there, so this is a starts-with test; the
    // rest of the error text is left open.
    EXPECT_EQ(lines[0].rfind(std::string("VexoAnalyticsServerController: ") + c.networkError, 0), 0u) << lines[0];
    lines.erase(lines.begin());
  }
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(m->_AnalyticsEnabled, c.enabled);
  EXPECT_EQ(static_cast<int>(campus::WebClient::Records().size()), c.requests);
  // With analytics off, the start-up events must be held back too.
  if (!c.enabled) {
    EXPECT_THAT(Events(), IsEmpty());
  }
}

// Logged when the server answers with an error status, as in the 404 and 500 rows. A failed
// connection does not produce it.
const std::string kMiss = std::string("VexoAnalyticsServerController: Package Name: ") + kPackage +
                          ".json not Found On Server";
// Its key differs from the one in kOn, so a test can tell which of the two documents was used.
const char* kPackagedOn = R"({"AnalyticsEnabled": true, "DebugMode": true, "AnalyticsIDs": {"FlurryID": "PACKED"}})";
const char* kOff = R"({"AnalyticsEnabled": false, "DebugMode": true, "AnalyticsIDs": {}})";
// Switched on, but with a member nested deeper than any document may be.
const std::string kDeep = R"({"AnalyticsEnabled": true, "x": )" + std::string(200, '[') + std::string(200, ']') + "}";

// The rows show when the packaged copy steps in: after an error status, without a network, or when
// the connection closes partway through the document. A complete answer that cannot be parsed does
// not fall back: "not JSON" and "nested without end" both have a usable packaged copy and still
// end switched off. Nor does a server choice without an address, which sends no request and stops
// at its one log line.
INSTANTIATE_TEST_SUITE_P(
    Table, FetchTest,
    testing::Values(
        FetchCase{"no server chosen", DomainName::NONE, {0, ""}, false, nullptr, nullptr,
                  {"VexoAnalyticsServerController: Dear Developer Select Domain Name"}, false, 0},
        FetchCase{"a member without an address", DomainName::CORVELL_DOT_COM, {0, ""}, false, nullptr, kPackagedOn,
                  {"VexoAnalyticsServerController: Dear Developer Select Domain Name"}, false, 0},
        FetchCase{"not on the server", DomainName::TARVELO_DOT_COM, {404, "no"}, false, nullptr, kPackagedOn,
                  {"SceneNode: HTTP/1.1 404 Not Found", kMiss, std::string("VexoAnalyticsManager: jsonString: ") + kPackagedOn,
                   "VexoAnalyticsManager: Analytics are enabled From Server Side"},
                  true, 1},
        FetchCase{"not JSON", DomainName::TARVELO_DOT_COM, {200, "<html>hi</html>", "text/html"}, false, nullptr, kPackagedOn,
                  {"SceneNode: AllJsonData: <html>hi</html>", "SceneNode: Error in json response format"}, false, 1},
        FetchCase{"switched off", DomainName::TARVELO_DOT_COM, {200, kOff}, false, nullptr, nullptr,
                  {std::string("SceneNode: AllJsonData: ") + kOff,
                   "VexoAnalyticsManager: Analytics are Disabled From Server Side"},
                  false, 1},
        FetchCase{"packaged copy missing", DomainName::TARVELO_DOT_COM, {500, "down"}, false, nullptr, nullptr,
                  {"SceneNode: HTTP/1.1 500 Internal Server Error", kMiss,
                   "VexoAnalyticsManager: ReadJsonAdsDataFromFile() Analytics Json Data Not Found"},
                  false, 1},
        FetchCase{"no network, packaged copy not JSON", DomainName::TARVELO_DOT_COM, {0, ""}, true,
                  "Could not resolve host", "garbage", {"VexoAnalyticsManager: jsonString: garbage"}, false, 1},
        FetchCase{"closed in the middle of the document", DomainName::TARVELO_DOT_COM,
                  {200, kOn, "application/json", 0, 12}, false, "Transferred a partial file", kPackagedOn,
                  {std::string("VexoAnalyticsManager: jsonString: ") + kPackagedOn,
                   "VexoAnalyticsManager: Analytics are enabled From Server Side"},
                  true, 1},
        FetchCase{"nested without end", DomainName::TARVELO_DOT_COM, {200, kDeep, "application/json"}, false, nullptr,
                  kPackagedOn, {std::string("SceneNode: AllJsonData: ") + kDeep, "SceneNode: Error in json response format"},
                  false, 1}));

TEST_F(AnalyticsTest, AnUnparsablePackagedCopyLeavesEverythingOffAndEmpty) {
  campus::WebClient::SetOffline(true);
  Packaged("{not json");
  VexoAnalyticsManager* m = Start();
  EXPECT_FALSE(m->_AnalyticsEnabled);
  EXPECT_FALSE(m->_DebugMode);
  // The record exists but holds empty strings, unlike the case of missing IDs further down, where
  // there is no record at all.
  ASSERT_TRUE(m->_adAnalyticsIDS);
  EXPECT_EQ(m->_adAnalyticsIDS->_FlurryID, "");
  EXPECT_EQ(m->_adAnalyticsIDS->_OneSignalID, "");
}

TEST_F(AnalyticsTest, ASlowServerCountsAsNoNetwork) {
  server.Set(DocumentPath(), {200, kOn, "application/json", 300});
  Packaged(R"({"AnalyticsEnabled": true, "AnalyticsIDs": {"FlurryID": "PACKED"}})");
  VexoAnalyticsManager* m = Start(DomainName::TARVELO_DOT_COM, 0.05f);
  ASSERT_TRUE(m->_adAnalyticsIDS);
  // The server's document carries KEY-1, so PACKED proves that the late answer was given up and
  // the packaged copy read instead.
  EXPECT_EQ(m->_adAnalyticsIDS->_FlurryID, "PACKED");
}

// Start() is not used here because the flag has to be set between adding the manager and the frame
// that fetches.
TEST_F(AnalyticsTest, MissingDebugModeKeepsTheOldValueAndMissingIdsAreAnError) {
  server.Set(DocumentPath(), {200, R"({"AnalyticsEnabled": true})"});
  campus::SceneNode* root = Root();
  auto* m = root->AddComponent<VexoAnalyticsManager>();
  // True is the telling value: if a missing member were read as false, the flag would be lost.
  m->_DebugMode = true;
  Frames(1);
  EXPECT_TRUE(m->_DebugMode);
  EXPECT_FALSE(m->_adAnalyticsIDS);
  EXPECT_TRUE(Has("VexoLogsManager: VexoAnalyticsServerController: Error in json response format"));
  // No record reads as an empty key: every event says so and none reaches the SDK.
  EXPECT_TRUE(Has("VexoLogsManager: VexoAnalyticsManager: Flurry Id empty"));
  EXPECT_THAT(Events(), IsEmpty());
}

TEST_F(AnalyticsTest, EventsWhileOffOrWithoutAKeyGoNowhere) {
  // Switched on but with an empty key, so events pass the first check and stop at the second.
  server.Set(DocumentPath(), {200, R"({"AnalyticsEnabled": true, "DebugMode": true, "AnalyticsIDs": {"FlurryID": ""}})"});
  VexoAnalyticsManager* m = Start();
  // Drops the start-up lines, so the exact match sees those of one event.
  campus::Log::Clear();
  m->LogEvent("shop_open");
  // The event is logged by name before the key is looked at, so the name appears although nothing
  // is sent.
  EXPECT_THAT(FacadeLines(), ElementsAre("VexoAnalyticsManager: VexoAnalytics EVENT: shop_open",
                                         "VexoAnalyticsManager: Flurry Id empty"));
  m->_AnalyticsEnabled = false;
  campus::Log::Clear();
  m->LogEvent("shop_open");
  // The switch is checked first: while off, not even the event's name is logged.
  EXPECT_THAT(FacadeLines(), ElementsAre("VexoAnalyticsManager: Analytics are disabled From Server"));
  EXPECT_THAT(Events(), IsEmpty());
}

/// Logs an event from its creation handler, through the manager's getter.
class EarlyLogger : public campus::Component {
  CAMPUS_TYPE(EarlyLogger, campus::Component)
 public:
  void Created() override {
    // The getter may return null, in which case there is nothing to send the event to.
    if (VexoAnalyticsManager* m = VexoAnalyticsManager::Instance()) m->LogEvent("too_early");
  }
};
CAMPUS_DEFINE_TYPE(EarlyLogger) {}

TEST_F(AnalyticsTest, AnEventBeforeTheManagerIsCreatedIsLost) {
  // Both roots are built detached and attached in one go, so that their creation handlers run in
  // list order. The logger has to come first; the other way round, the manager would be ready and
  // the test would show nothing.
  std::vector<std::unique_ptr<campus::SceneNode>> roots;
  roots.push_back(engine.CreateDetached("Early"));
  roots.back()->AddComponent<EarlyLogger>();
  roots.push_back(engine.CreateDetached("Services"));
  roots.back()->AddComponent<VexoAnalyticsManager>();
  engine.AttachRoots(std::move(roots));
  EXPECT_TRUE(Has("VexoLogsManager: VexoAnalyticsManager: LOAD SPLASH SCREEN ANALYTICS NOT WORKING..."));
}

TEST(AnalyticsEventNames, StandardEventsWithTheirNumbers) {
  using E = VexoAnalyticsEvent;
  // Negative numbers lose their sign in the name: -3 gives "weapon_3_purchased". HelpBtn ignores
  // its number, and the values 25 and 99 both read "unrecognized". The last row uses the smallest
  // int, whose magnitude 2147483648 does not fit in an int, so the sign has to be dropped in a
  // wider type or as text.
  const struct {
    E e;
    int n;
    const char* name;
  } cases[] = {
      {E::WeaponPurchased, -3, "weapon_3_purchased"}, {E::PlayerSelect, 0, "player_0_selected"},
      {E::LevelComplete, 12, "level_12_complete"},    {E::HelpBtn, 5, "help_ban_click"},
      {E::WatchVideoUnlockLvl, 0, "watch_video_UnlcokLVL"}, {E::GameModeSelected, 2, "gamemode_2_selected"},
      {E::OnApplicationQuit, 0, "OnApplicationQuit"}, {static_cast<E>(25), 1, "unrecognized"},
      {static_cast<E>(99), 1, "unrecognized"},        {E::ItemPurchased, -2147483647 - 1, "item_2147483648_purchased"},
  };
  // The function is static and works from its two arguments, so the table runs without an engine
  // or a manager.
  for (const auto& c : cases) EXPECT_EQ(VexoAnalyticsManager::getStringFromEventType(c.e, c.n), c.name);
}

}  // namespace
