/*
 * Runs the cross-promotion fetch against a loopback server and checks the views that its events
 * feed. Adding the controller component to a node under a services root sets off a chain of group
 * question, switch question, JSON list and picture downloads, which ends in one static event per
 * picture format. Recorders therefore have to be hooked up before the fetch starts, and they are
 * removed again when a test ends. The view tests skip the network: they build lists in memory and
 * raise the same events themselves. Outcomes are read from the recorded package lists, the log,
 * the request records and the URLs opened on the device.
 */
#include <gmock/gmock.h>

#include <fstream>

#include "game/services/cross_promo_server.h"
#include "game/services/cross_promo_views.h"
#include "game/services/services_fixture.h"
#include "game/services/vexo_analytics.h"
#include "platform/web/picture.h"
#include "support/pictures.h"

using servicestest::kPackage;
using servicestest::kStore;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

/// A w × h PNG (2 × 2 by default).
std::string Png(int w = 2, int h = 2) {
  // Four bytes per pixel, all 200, so the default picture is a 16-byte buffer before encoding. The
  // cast sits on the first factor so that the whole product is computed in size_t.
  return testpictures::EncodePng(w, h, std::vector<unsigned char>(static_cast<std::size_t>(w) * h * 4, 200));
}

// Adds canned server answers and event recorders to the services fixture. The usual order in a
// test is ServeGroup, then overrides of single answers, then Listen, then Fetch; an override made
// before ServeGroup would be replaced by it.
class CrossPromoTest : public servicestest::ServicesTest {
 protected:
  /// Serves a registered, switched-on game whose group lists `games`, with every picture.
  void ServeGroup(const std::string& group, const std::vector<std::string>& games, const std::string& groupAnswer = "") {
    // An empty groupAnswer means the server replies with the group's own name. Passing another
    // text makes the reply differ from the key used in the list document.
    server.Set(std::string("/CrossPromotion/GroupsController.php"), {200, groupAnswer.empty() ? group : groupAnswer});
    server.Set("/CrossPromotion/EnableController.php", {200, "1"});
    // Group9 is a decoy. No pictures are set up for its game, so a controller reading the wrong
    // group could not produce the lists the tests expect.
    nlohmann::json doc = {{group, games}, {"Group9", {"com.other.nine"}}};
    server.Set("/CrossPromotion/MoreApps.json", {200, doc.dump(), "application/json"});
    for (const std::string& g : games) {
      server.Set("/CrossPromotion/Icons/" + g + ".png", {200, Png(), "image/png"});
      // The .jpg answers carry PNG bytes as well, so interstitials and banners load only if
      // decoding goes by content and not by extension or content type.
      server.Set("/CrossPromotion/Interstitials/" + g + ".jpg", {200, Png(), "image/jpeg"});
      server.Set("/CrossPromotion/Banner/" + g + ".jpg", {200, Png(), "image/jpeg"});
    }
  }
  /// Records the packages of every list each event hands out.
  void Listen() {
    // Each event's address is stored next to the id that Add returned, because both are needed to
    // take the hook off again.
    hooks_.push_back({&CrossPromotionServerController::onCrossPromoIconLoaded,
                      CrossPromotionServerController::onCrossPromoIconLoaded->Add(Recorder(icons))});
    hooks_.push_back({&CrossPromotionServerController::onInterstitialLoaded,
                      CrossPromotionServerController::onInterstitialLoaded->Add(Recorder(interstitials))});
    hooks_.push_back({&CrossPromotionServerController::onCrossPromoBannerLoaded,
                      CrossPromotionServerController::onCrossPromoBannerLoaded->Add(Recorder(banners))});
  }
  void TearDown() override {
    // The hooks hold references to this fixture's vectors while the events are static, so they
    // must come off before the fixture is destroyed.
    for (auto& [event, id] : hooks_) (*event)->Remove(id);
    ServicesTest::TearDown();
  }
  // Root sets the domain before the controller is added to the same node, because the controller
  // depends on that choice. Requests settle once per frame, so twenty frames leave room for the
  // whole chain of questions, list and pictures.
  CrossPromotionServerController* Fetch(DomainName domain = DomainName::TARVELO_DOT_COM) {
    campus::SceneNode* root = Root(domain);
    auto* c = root->AddComponent<CrossPromotionServerController>();
    Frames(20);
    return c;
  }
  // Returns a hook that appends one inner vector per event call. The outer size thus counts events
  // and the inner order is the order of the list handed out. The reference to `into` must outlive
  // the hook. Every entry is also checked for its store URL and a loaded picture, whichever test
  // is running.
  std::function<void(const AppDetailsList&)> Recorder(std::vector<std::vector<std::string>>& into) {
    return [&into](const AppDetailsList& list) {
      std::vector<std::string> names;
      for (const AppDetails& a : list) {
        EXPECT_EQ(a.url, kStore + a.packageName);
        EXPECT_NE(a.icon.Get(), nullptr);
        names.push_back(a.packageName);
      }
      into.push_back(names);
    };
  }
  // Picks the picture requests out of everything the server was asked for; the folder names set
  // them apart from the two .php questions and MoreApps.json. The server's record keeps growing
  // during a test, so callers compare counts before and after.
  std::vector<std::string> PicturePaths() {
    std::vector<std::string> out;
    for (const std::string& p : server.Paths())
      if (p.find("/Icons/") != std::string::npos || p.find("/Interstitials/") != std::string::npos ||
          p.find("/Banner/") != std::string::npos)
        out.push_back(p);
    return out;
  }

  std::vector<std::vector<std::string>> icons, interstitials, banners;
  // Filled by Listen and emptied of effect in TearDown; a test that does not listen leaves it
  // empty.
  std::vector<std::pair<campus::Static<AppListEvent>*, campus::HookId>> hooks_;
};

// From the list com.a, this game, com.b, com.c, the icons lose com.b to a 404 and the
// interstitials lose com.a to an HTML body, while the banners keep all three. This game's own
// pictures are served correctly, so its absence comes from filtering and not from a failed
// download.
TEST_F(CrossPromoTest, EachFormatArrivesInDocumentOrderWithoutThisGameOrFailedPictures) {
  ServeGroup("Group3", {"com.a", kPackage, "com.b", "com.c"});
  server.Set("/CrossPromotion/Icons/com.b.png", {404, "gone"});
  server.Set("/CrossPromotion/Interstitials/com.a.jpg", {200, "<html>not a picture</html>", "image/jpeg"});
  Listen();
  CrossPromotionServerController* c = Fetch();
  EXPECT_EQ(c->group, "Group3");
  EXPECT_EQ(c->IsEnabled, "1");
  EXPECT_EQ(c->baseURL, server.Base() + "CrossPromotion/");
  EXPECT_THAT(icons, ElementsAre(ElementsAre("com.a", "com.c")));
  EXPECT_THAT(interstitials, ElementsAre(ElementsAre("com.b", "com.c")));
  EXPECT_THAT(banners, ElementsAre(ElementsAre("com.a", "com.b", "com.c")));
  EXPECT_TRUE(Has("VexoLogsManager: CrossPromotionServerController: Load Cross Promo Icon Error: HTTP/1.1 404 Not Found"));
  EXPECT_TRUE(Has("VexoLogsManager: CrossPromotionServerController: LoadInterstitials: not a PNG or JPEG picture"));
  EXPECT_TRUE(Has("VexoLogsManager: CrossPromotionServerController: icon Loading start For Package .... com.a"));
  // The two questions carry this game's identifier.
  const auto paths = campus::WebClient::Records();
  // An ASSERT, because the two lines after it index the records and must not run on a shorter
  // list.
  ASSERT_GE(paths.size(), 2u);
  EXPECT_EQ(paths[0].url, server.Base() + "CrossPromotion/GroupsController.php?unique_identifier=" + kPackage);
  EXPECT_EQ(paths[1].url, server.Base() + "CrossPromotion/EnableController.php?unique_identifier=" + kPackage);
  // Enabling again fetches everything again.
  c->SetEnabled(false);
  c->SetEnabled(true);
  Frames(20);
  // One list came from the first fetch and one from the second, so the work is tied to enabling
  // the component and not just to creating it.
  EXPECT_EQ(icons.size(), 2u);
}

// Each way a picture download can go wrong drops that game from its format only: the others of
// the list still arrive, in order, and each failure is one line naming why.
TEST_F(CrossPromoTest, AFaultyPictureIsAFailedDownloadOfThatGameOnly) {
  // One row per kind of failure: the game, the answer to its icon request and how the logged
  // reason has to begin.
  struct Fault {
    const char* game;
    webtest::Answer icon;
    const char* why;  // start of the reason after the failure prefix
  };
  // The limits set further down make some rows fail: com.slow answers later than the shortened
  // timeout, and com.huge sends 300 KiB against a cap of 256 KiB. com.garbage starts with a valid
  // PNG signature followed by junk, and its length is given explicitly because the text contains
  // zero bytes. com.wide is one pixel over the permitted side, 4097 against 4096.
  const Fault faults[] = {
      {"com.missing", {404, "gone"}, "HTTP/1.1 404 Not Found"},
      {"com.broken", {500, "down"}, "HTTP/1.1 500 Internal Server Error"},
      {"com.slow", {200, Png(), "image/png", 600}, "Timeout was reached"},
      {"com.cut", {200, Png(), "image/png", 0, 20}, "Transferred a partial file"},
      {"com.huge", {200, std::string(300 << 10, 'x'), "image/png"}, "response body larger than"},
      {"com.garbage", {200, std::string("\x89PNG\r\n\x1a\n\x00\x00garbage", 17), "image/png"}, "not a readable PNG"},
      {"com.html", {200, "<html>503</html>", "text/html"}, "not a PNG or JPEG picture"},
      {"com.wide", {200, Png(campus::kMaxPictureSide + 1, 1), "image/png"}, "picture of 4097 x 1 pixels"},
  };
  // Good games stand before and after the faulty ones, so a failure that ended the list early or
  // disturbed its order would show.
  std::vector<std::string> games = {"com.first"};
  for (const Fault& f : faults) games.push_back(f.game);
  games.push_back("com.jpegnamed");  // a PNG served as .jpg with the wrong type: the bytes decide
  games.push_back("com.last");
  ServeGroup("Group3", games);
  // Replaces the good icon answers that ServeGroup has just set. Interstitials and banners stay
  // intact, which is what lets the banner list be compared with the full list below.
  for (const Fault& f : faults) server.Set(std::string("/CrossPromotion/Icons/") + f.game + ".png", f.icon);
  server.Set("/CrossPromotion/Icons/com.jpegnamed.png", {200, Png(), "image/jpeg"});
  // The body limit is static and so shared with other tests. It is put back right after the frames
  // have run and before any ASSERT could leave the test early.
  const std::size_t limit = campus::WebClient::maxBodyBytes;
  campus::WebClient::maxBodyBytes = 256 << 10;
  Listen();
  // Fetch would run its frames at once, so the component is added by hand here to shorten the
  // timeout before the first frame.
  campus::SceneNode* root = Root();
  auto* c = root->AddComponent<CrossPromotionServerController>();
  c->requestTimeout = 0.2f;
  Frames(40);
  campus::WebClient::maxBodyBytes = limit;
  EXPECT_THAT(icons, ElementsAre(ElementsAre("com.first", "com.jpegnamed", "com.last")));
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0], games);
  for (const Fault& f : faults) {
    const std::string prefix = "CrossPromotionServerController: Load Cross Promo Icon Error: ";
    bool found = false;
    // rfind with position 0 matches only at the start of a line, so the reason may go on with
    // details such as a size. All lines are searched because the order in which downloads fail is
    // not part of the test.
    for (const std::string& l : FacadeLines()) found = found || l.rfind(prefix + f.why, 0) == 0;
    EXPECT_TRUE(found) << f.game << ": no line starting " << prefix << f.why;
  }
}

// One way for the fetch to end early, given as the server's three answers: group, switch and list.
struct StopCase {
  const char* name;
  const char* groupAnswer;
  webtest::Answer switchAnswer;
  webtest::Answer list;
  const char* line;  // expected facade line (nullptr: none to check)
};

TEST_F(CrossPromoTest, EveryStopBeforeThePicturesIsQuietAndEndsWithoutEvents) {
  // With only this game listed there is no picture to ask for, so a row that slipped past an
  // earlier check is caught by its missing log line and not by a picture request.
  const std::string ownOnly = nlohmann::json{{"Group3", {kPackage}}}.dump();
  // The comparisons are exact: "1" followed by a newline does not count as switched on, and
  // "group3" does not count as a group. Group4 is well formed but has no entry in the document, so
  // that row gets as far as the list and finds nothing.
  const StopCase cases[] = {
      {"switch answers 1 with a newline", "Group3", {200, "1\n"}, {200, ownOnly},
       "CrossPromotionServerController: Cross Promotion Is Disabled From Server Side"},
      {"switch fails", "Group3", {500, "down"}, {200, ownOnly},
       "CrossPromotionServerController: Cross Promotion Is Disabled From Server Side"},
      {"group in lower case", "group3", {200, "1"}, {200, ownOnly}, "CrossPromotionServerController: Package name missmatch"},
      {"unregistered", "not registered", {200, "1"}, {200, ownOnly},
       "CrossPromotionServerController: Package name missmatch"},
      {"only this game in the group", "Group3", {200, "1"}, {200, ownOnly}, nullptr},
      {"group missing from the list", "Group4", {200, "1"}, {200, ownOnly}, nullptr},
      {"list not JSON", "Group3", {200, "1"}, {200, "{{{"}, nullptr},
      {"list missing", "Group3", {200, "1"}, {404, "no"}, nullptr},
  };
  Listen();
  // One services root serves all rows; only the controller is new in each.
  Root();
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    server.Set("/CrossPromotion/GroupsController.php", {200, c.groupAnswer});
    server.Set("/CrossPromotion/EnableController.php", c.switchAnswer);
    server.Set("/CrossPromotion/MoreApps.json", c.list);
    // Several rows expect the same line, so the log is emptied to keep an earlier row from
    // satisfying a later one.
    campus::Log::Clear();
    const auto before = PicturePaths().size();
    campus::SceneNode* n = engine.CreateNode("Fetch");
    n->AddComponent<CrossPromotionServerController>();
    Frames(10);
    // The old controller's node is destroyed and a frame is run before the next row changes the
    // server's answers.
    engine.Destroy(n);
    Frames(1);
    if (c.line) {
      EXPECT_TRUE(Has(std::string("VexoLogsManager: ") + c.line));
    }
    EXPECT_EQ(PicturePaths().size(), before);
  }
  // Checked after the loop because the recorders listen across all rows: a single event from any
  // of them would leave an entry here.
  EXPECT_THAT(icons, IsEmpty());
  EXPECT_THAT(interstitials, IsEmpty());
  EXPECT_THAT(banners, IsEmpty());
}

TEST_F(CrossPromoTest, NoServerChosenOrAFailedGroupRequestStopsAtOnce) {
  Listen();
  Fetch(DomainName::NONE);
  EXPECT_THAT(FacadeLines(), ElementsAre("CrossPromotionServerController: Dear Developer Select Domain Name For Cross Promotion"));
  EXPECT_THAT(campus::WebClient::Records(), IsEmpty());

  // Only the log is cleared. The first half sent no requests, so the two records counted at the
  // end both belong to the second half.
  campus::Log::Clear();
  server.Set("/CrossPromotion/GroupsController.php", {500, "down"});
  server.Set("/CrossPromotion/EnableController.php", {200, "1"});
  // The root from the first half is still there, so its domain is changed in place before the new
  // controller is created.
  VexoAllPluginsDonotDestroy::instance()->_domianNameURL = DomainName::TARVELO_DOT_COM;
  campus::engine().CreateNode("Again")->AddComponent<CrossPromotionServerController>();
  Frames(5);
  EXPECT_THAT(FacadeLines(), ElementsAre("CrossPromotionServerController: HTTP/1.1 500 Internal Server Error"));
  EXPECT_EQ(campus::WebClient::Records().size(), 2u);  // both questions went out
}

// --- the views --------------------------------------------------------------------------------

class ViewsTest : public CrossPromoTest {
 protected:
  void SetUp() override {
    CrossPromoTest::SetUp();
    engine.device.SetNowUnixSeconds(0);
  }
  // Builds entries shaped like downloaded ones, with the store URL made from the package name.
  // Each entry gets a sprite of its own, which lets a test tell by identity whose picture is on
  // show.
  AppDetailsList List(std::initializer_list<const char*> packages) {
    AppDetailsList out;
    for (const char* p : packages) {
      auto* sprite = engine.assets.CreateRuntimeSprite(1, 1, {1, 2, 3, 4});
      out.push_back({std::string(kStore) + p, p, campus::Ref<campus::SpriteAsset>(sprite)});
    }
    return out;
  }
  /// The interstitial view with its panel, picture and install button.
  CrossPromoInterstitial* Interstitial() {
    campus::SceneNode* n = engine.CreateNode("Inter");
    campus::SceneNode* panel = n->CreateChild("Panel");
    // The panel starts inactive, so finding it active later proves that the view opened it.
    panel->SetActive(false);
    auto* picture = panel->CreateChild("Picture")->AddComponent<campus::ImageWidget>();
    auto* install = panel->CreateChild("Install")->AddComponent<campus::ButtonWidget>();
    auto* v = n->AddComponent<CrossPromoInterstitial>();
    // The references are set before the first frame runs, so start-up work done in that frame
    // finds them in place.
    v->_interstitialPanel = campus::Ref<campus::SceneNode>(panel);
    v->_adImage = campus::Ref<campus::ImageWidget>(picture);
    v->_installButton = campus::Ref<campus::ButtonWidget>(install);
    Frames(1);
    return v;
  }
  /// The icon view with its panel, picture button, badge and hide button.
  CrossPromoClientController* Icon() {
    campus::SceneNode* n = engine.CreateNode("Icon");
    campus::SceneNode* panel = n->CreateChild("Panel");
    panel->AddComponent<campus::UiRect>();
    campus::SceneNode* game = panel->CreateChild("Game");
    game->AddComponent<campus::ImageWidget>();
    auto* button = game->AddComponent<campus::ButtonWidget>();
    auto* badge = panel->CreateChild("Badge")->AddComponent<campus::ImageWidget>();
    campus::SceneNode* hide = panel->CreateChild("Hide");
    auto* v = n->AddComponent<CrossPromoClientController>();
    v->_crossPromoBtn = campus::Ref<campus::ButtonWidget>(button);
    v->_Bagde = campus::Ref<campus::ImageWidget>(badge);
    v->_CrossPromoPannel = campus::Ref<campus::SceneNode>(panel);
    v->_hideButton = campus::Ref<campus::SceneNode>(hide);
    // Only the third of the four models is filled in, which makes its values recognisable in the
    // placement test. The depth of 9 in iconPosition has no counterpart in the two-dimensional
    // anchored position, where (30, 40) is expected.
    CrossPromoModel gameplay;
    gameplay._screenName = ScreeName::GamePlay;
    gameplay.hideButtonShowstatus = StatusOfCrossButtonShow::NO;
    gameplay.anchorPreset = AnchorPresets::BottomCenter;
    gameplay.iconPosition = {30, 40, 9};
    gameplay.iconSize = {64, 48};
    v->_crossPromoModel = {CrossPromoModel{}, CrossPromoModel{}, gameplay, CrossPromoModel{}};
    Frames(1);
    return v;
  }
};

// Two games times three rounds give a maxCount of 6. Each show and hide uses up one, the two games
// take turns, and after the sixth the view reports itself as not loaded.
TEST_F(ViewsTest, TheInterstitialStandsInForThreeRoundsOfItsList) {
  CrossPromoInterstitial* v = Interstitial();
  EXPECT_FALSE(v->isLoaded());
  v->showInterstitial();  // nothing loaded: nothing shown
  EXPECT_FALSE(v->_interstitialPanel->activeSelf());
  const AppDetailsList list = List({"com.a", "com.b"});
  CrossPromotionServerController::onInterstitialLoaded->Call(list);
  EXPECT_TRUE(v->isLoaded());
  EXPECT_EQ(v->maxCount, 6);
  std::vector<std::string> opened;
  const campus::HookId h = CrossPromoInterstitial::onAdOpening->Add([&](const std::string& k) { opened.push_back(k); });
  int closes = 0;
  // The bound of 10 ends the loop if the view never runs out; the count of 6 below then fails
  // instead of the test hanging.
  while (v->isLoaded() && closes < 10) {
    v->showInterstitial();
    EXPECT_TRUE(v->_interstitialPanel->activeSelf());
    EXPECT_EQ(v->currentPackage, closes % 2 == 0 ? "com.a" : "com.b");
    EXPECT_EQ(v->_adImage->sprite.Get(), list[static_cast<std::size_t>(closes % 2)].icon.Get());
    v->hideInterstitial();
    EXPECT_FALSE(v->_interstitialPanel->activeSelf());
    ++closes;
  }
  // The hook captures a local vector, so it is removed before that vector goes out of scope.
  CrossPromoInterstitial::onAdOpening->Remove(h);
  EXPECT_EQ(closes, 6);
  EXPECT_EQ(opened.size(), 6u);
  EXPECT_EQ(opened[0], "video");
}

TEST_F(ViewsTest, InstallingCountsAsClosingAndOpensTheStorePage) {
  Root();
  // The analytics component joins the services root, which therefore has to exist before this
  // lookup.
  auto* analytics = engine.FindNode("/Services")->AddComponent<VexoAnalyticsManager>();
  analytics->_AnalyticsEnabled = true;
  analytics->_adAnalyticsIDS = VexoAdAnalyticsIDS{std::string("K"), std::string()};
  CrossPromoInterstitial* v = Interstitial();
  CrossPromotionServerController::onInterstitialLoaded->Call(List({"com.a", "com.b"}));
  v->showInterstitial();
  v->_installButton->Press();
  EXPECT_EQ(v->imprCount, 1);
  // The view has already moved on to com.b while the opened page and the click event belong to
  // com.a, so the press must use the package on show before the advance.
  EXPECT_EQ(v->currentPackage, "com.b");
  EXPECT_FALSE(v->_interstitialPanel->activeSelf());
  EXPECT_THAT(engine.device.openedUrls, ElementsAre(std::string(kStore) + "com.a"));
  EXPECT_THAT(Events(), testing::IsSupersetOf({"cp_inter_Impr_com.a", "cp_inter_clk_com.a"}));
}

TEST_F(ViewsTest, TheIconIsPlacedPerScreenAndCyclesEveryFiveRealSeconds) {
  CrossPromoClientController* v = Icon();
  campus::SceneNode* panel = v->_CrossPromoPannel.Get();
  // Two separate switches hide the icon. ShowIcons and HideIcons set the panel's scale to 1 or 0,
  // while a loaded list activates the panel and the hide button deactivates it.
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(panel->localScale(), glm::vec3(0));
  // Turned on by hand so that the model's NO setting has something to turn off.
  v->_hideButton->SetActive(true);
  v->ShowIcons(crossPromoScreen::GamePlay);
  auto* rect = panel->GetComponent<campus::UiRect>();
  EXPECT_FALSE(v->_hideButton->activeSelf());
  EXPECT_EQ(rect->anchorMin, glm::vec2(0.5f, 0));
  EXPECT_EQ(rect->anchorMax, glm::vec2(0.5f, 0));
  EXPECT_EQ(rect->pivot, glm::vec2(0.5f));  // bottom centre leaves the pivot
  EXPECT_EQ(rect->anchoredPosition, glm::vec2(30, 40));
  EXPECT_EQ(rect->sizeDelta, glm::vec2(64, 48));
  EXPECT_EQ(panel->localScale(), glm::vec3(1));
  v->HideIcons();
  EXPECT_EQ(panel->localScale(), glm::vec3(0));
  v->ShowIconsOn(7);  // a screen without a model still shows the icon where it is
  EXPECT_EQ(panel->localScale(), glm::vec3(1));

  // Slow frames: the cycle runs on real time, also while game time stands still.
  engine.SetTimeScale(0);
  CrossPromotionServerController::onCrossPromoIconLoaded->Call(List({"com.a", "com.b", "com.c"}));
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(v->currentPackage, "com.a");
  // Checks fall just beside the five-second steps: com.a at 4.9 s, com.b at 5.1 s, com.c at 10.1 s
  // and com.a again at 15.1 s, once the list of three has wrapped.
  Seconds(4.9);
  EXPECT_EQ(v->currentPackage, "com.a");
  Seconds(0.2);
  EXPECT_EQ(v->currentPackage, "com.b");
  // Hidden by the player: the pictures go on changing, the panel stays away.
  v->HideBtnClick();
  Seconds(5);
  EXPECT_EQ(v->currentPackage, "com.c");
  EXPECT_FALSE(panel->activeSelf());
  Seconds(5);
  EXPECT_EQ(v->currentPackage, "com.a");
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(v->_crossPromoBtn->Press());  // out of sight, out of reach
  v->ShowIconsAfterHiddenInterval();
  EXPECT_TRUE(v->_crossPromoBtn->Press());
  // A single URL, so the press refused while the panel was hidden opened nothing.
  EXPECT_THAT(engine.device.openedUrls, ElementsAre(std::string(kStore) + "com.a"));
}

// The static Instance keeps pointing at the first view, and after one frame the copy's whole node
// is gone, not just its component.
TEST_F(ViewsTest, ASecondCopyOfAViewRemovesItself) {
  CrossPromoInterstitial* first = Interstitial();
  campus::SceneNode* second = engine.CreateNode("Copy");
  second->AddComponent<CrossPromoInterstitial>();
  Frames(1);
  EXPECT_EQ(CrossPromoInterstitial::Instance->Get(), first);
  EXPECT_EQ(engine.FindNode("/Copy"), nullptr);
}

TEST_F(ViewsTest, NewGameButtonsRotateOnGameTime) {
  campus::SceneNode* n = engine.CreateNode("NewGames");
  auto* script = n->AddComponent<NewGamesIconScript>();
  std::vector<campus::SceneNode*> buttons;
  for (int i = 0; i < 3; ++i) {
    buttons.push_back(n->CreateChild("B" + std::to_string(i)));
    buttons.back()->SetActive(i == 0);
    script->NewGameButtons.push_back(campus::Ref<campus::SceneNode>(buttons.back()));
  }
  // Index of the first active button, or -1 when none is active.
  auto shown = [&] {
    for (int i = 0; i < 3; ++i)
      if (buttons[static_cast<std::size_t>(i)]->activeSelf()) return i;
    return -1;
  };
  // Times are absolute, and the loop runs only the difference to the previous row. Buttons change
  // at about 9, 18 and 27 s, but the first button then stays until about 42 s, so the step after
  // wrapping lasts 15 s and not 9.
  const struct {
    double at;
    int shown;
  } steps[] = {{8.9, 0}, {9.1, 1}, {18.1, 2}, {27.1, 0}, {41.9, 0}, {42.1, 1}};
  double now = 0;
  for (const auto& s : steps) {
    Seconds(s.at - now);
    now = s.at;
    EXPECT_EQ(shown(), s.shown) << "at " << s.at;
  }
  // The two calls together open one page, for the package named in the first.
  script->OpenNewGameMarket("com.new.game");
  script->downloadNow();
  EXPECT_THAT(engine.device.openedUrls, ElementsAre("market://details?id=com.new.game"));
}

TEST_F(ViewsTest, ThePromotionWidgetAlternatesItsChildren) {
  campus::SceneNode* n = engine.CreateNode("Promo");
  campus::SceneNode* zero = n->CreateChild("Zero");
  campus::SceneNode* one = n->CreateChild("One");
  one->SetActive(false);
  n->AddComponent<crossPromotionScript>();
  // No frame has run yet: adding the component is enough to activate the second child. The
  // children then swap at each five-second step, and each check comes 0.1 s after one.
  EXPECT_TRUE(one->activeSelf());
  Seconds(5.1);
  EXPECT_TRUE(one->activeSelf());
  EXPECT_FALSE(zero->activeSelf());
  Seconds(5);
  EXPECT_FALSE(one->activeSelf());
  EXPECT_TRUE(zero->activeSelf());
  Seconds(5);
  EXPECT_FALSE(zero->activeSelf());
}

}  // namespace
