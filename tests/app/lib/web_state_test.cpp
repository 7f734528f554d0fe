// The web view's reading of the live scene: the map of what stands still (and when it counts as
// changed), the frame of what moves and of the screen, the wave kit's floor, and pictures with
// pixels handed out once.

#include "app/lib/web_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/lib/play_session.h"
#include "app/lib/player_lookup.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace campus::app {
namespace {

using nlohmann::json;

// Each test plays a real session by typed commands and reads it through one ViewState, which
// remembers things between calls: the map and its version, and which pictures were already handed
// out. FrameJson is given the engine while map() is not, so a test takes a frame first and then
// asks for the map.
class ViewStateTest : public ::testing::Test {
 protected:
  void Open(const std::string& game) {
    RunnerOptions options;
    options.game = game;
    session = std::make_unique<PlaySession>(options, out);
    std::string error;
    ASSERT_TRUE(session->Start(error)) << error;
  }
  // Runs one command line and fails the test, with all the session has printed so far, unless the
  // command ends as Done. The ASSERT macros return from the function without a value, which is why
  // these helpers return void.
  void Do(const std::string& line) { ASSERT_EQ(session->Run(line), PlayOutcome::Done) << line << "\n" << out.str(); }
  // Valid only after Open, since it dereferences the session.
  Engine& engine() { return *session->engine(); }
  // Returns the first entry whose key has this value, or null. Entries without the key compare as
  // an empty string instead of throwing. The pointer leads into the list passed in, so that list
  // must outlive it; a temporary will do only where the result is merely compared with null.
  static const json* Named(const json& list, const std::string& name, const char* key = "n") {
    for (const json& j : list)
      if (j.value(key, std::string()) == name) return &j;
    return nullptr;
  }

  std::ostringstream out;
  std::unique_ptr<PlaySession> session;
  ViewState state;
};

TEST_F(ViewStateTest, TheCampusMapHasTheGroundTheBuildingsAndThePlaces) {
  Open("");
  Do("wait until play");
  // Called for its effect: the map read on the next line is the one this frame prepared.
  state.FrameJson(engine());
  const json map = json::parse(state.map());
  EXPECT_EQ(map["v"], 1);
  EXPECT_EQ(map["plane"], "xz");
  ASSERT_TRUE(map["ground"].is_array());
  EXPECT_EQ(map["ground"].size(), 4u);
  const json* street = Named(map["places"], "Mill Street");
  ASSERT_NE(street, nullptr);
  EXPECT_EQ((*street)["x"], 0.0);
  EXPECT_EQ((*street)["z"], 100.0);
  // A building is its collider's footprint round its position (the admin building at 0, 42).
  const json* admin = Named(map["solids"], "AdminBuilding");
  ASSERT_NE(admin, nullptr);
  ASSERT_EQ((*admin)["pts"].size(), 4u);
  double u = 0, v = 0;
  // The mean of the four corners is the middle of the footprint. In the xz plane a point's first
  // number is x and its second is z.
  for (const json& p : (*admin)["pts"]) u += p[0].get<double>() / 4, v += p[1].get<double>() / 4;
  EXPECT_NEAR(u, 0, 0.5);
  EXPECT_NEAR(v, 42, 0.5);
  // Nothing that moves or lives is part of it.
  for (const json& s : map["solids"]) EXPECT_EQ(s["n"].get<std::string>().find("bully"), std::string::npos) << s;
  const auto& b = map["bounds"];
  EXPECT_LT(b[0].get<double>(), -100);
  EXPECT_GT(b[3].get<double>(), 130);
}

TEST_F(ViewStateTest, TheMapGetsANewVersionOnlyWhenItChanged) {
  Open("");
  Do("wait until play");
  // The map is not compared on each frame, so the loop runs through two whole check intervals to
  // show that an unchanged scene keeps version 1. After the building is hidden, one interval is
  // enough for a check to fall within it, wherever the count stood.
  for (int i = 0; i < 2 * ViewState::kMapCheckFrames; ++i) state.FrameJson(engine());
  EXPECT_EQ(state.mapVersion(), 1);
  Do("hide /Environment/Buildings/AdminBuilding");
  for (int i = 0; i < ViewState::kMapCheckFrames; ++i) state.FrameJson(engine());
  EXPECT_EQ(state.mapVersion(), 2);
  EXPECT_EQ(Named(json::parse(state.map())["solids"], "AdminBuilding"), nullptr);
  // The frame carries the number of the map it goes with, so a reader of frames can tell that its
  // map is out of date.
  EXPECT_EQ(state.FrameJson(engine())["map"], 2);
}

TEST_F(ViewStateTest, TheMenuFrameHasItsPanelsAndButtonsAndNoPlayer) {
  Open("");
  Do("wait until play");
  const json f = state.FrameJson(engine());
  // On the menu the key is left out altogether, not set to null, so readers test for its presence.
  EXPECT_FALSE(f.contains("player"));
  const json* menu = Named(f["ui"]["panels"], "Main", "title");
  ASSERT_NE(menu, nullptr) << f["ui"].dump();
  const json* play = Named((*menu)["buttons"], "Play", "l");
  ASSERT_NE(play, nullptr);
  EXPECT_EQ((*play)["p"], "/Menu/Main/Play");
  EXPECT_EQ((*play)["on"], true);
  EXPECT_THAT((*menu)["texts"].get<std::vector<std::string>>(), ::testing::Contains("Hollowbrook Academy"));
}

TEST_F(ViewStateTest, TheStreamedFrameCarriesTheScreenReadEveryFewFrames) {
  Open("");
  Do("wait until play");
  // Frame gives the text as it is streamed, where FrameJson gives the parsed object, so each text
  // is parsed again before the panel is looked up.
  auto hasMenu = [&](const std::string& text) {
    const json f = json::parse(text);
    return Named(f["ui"]["panels"], "Main", "title") != nullptr;
  };
  EXPECT_TRUE(hasMenu(state.Frame(engine())));
  Do("hide /Menu/Main");
  // Positions every frame; the screen at the latest after kScreenFrames frames.
  bool gone = false;
  long long lastFrame = 0;
  // The loop does not stop early: the flag keeps the answer of the last frame, so the menu must be
  // gone by then and may not come back. Frame numbers must rise from call to call even though no
  // command runs in between.
  for (int i = 0; i < ViewState::kScreenFrames; ++i) {
    const std::string text = state.Frame(engine());
    const json f = json::parse(text);
    EXPECT_GT(f["f"].get<long long>(), lastFrame);
    lastFrame = f["f"].get<long long>();
    gone = !hasMenu(text);
  }
  EXPECT_TRUE(gone);
}

TEST_F(ViewStateTest, ThePlayFrameHasThePlayerThePeopleTheObjectiveAndTheDialogue) {
  Open("");
  Do("wait until play");
  Do("press play");
  json f = state.FrameJson(engine());
  ASSERT_TRUE(f.contains("player"));
  EXPECT_EQ(f["player"]["hp"], 100);
  EXPECT_EQ(f["player"]["max"], 100);
  // Dana's first line, as far as it is typed.
  ASSERT_TRUE(f["ui"].contains("dialogue")) << f["ui"].dump();
  EXPECT_EQ(f["ui"]["dialogue"]["speaker"], "Dana:");
  EXPECT_FALSE(f["ui"]["dialogue"]["line"].get<std::string>().empty());
  EXPECT_EQ(f["ui"]["status"]["mission"], 1);
  // The bullies at the gate, with their faction; nobody is down.
  const json* bully = nullptr;
  for (const json& p : f["people"])
    if (p["n"].get<std::string>().rfind("Gate bully", 0) == 0) bully = &p;
  ASSERT_NE(bully, nullptr) << f["people"].dump();
  EXPECT_FALSE((*bully)["team"].get<std::string>().empty());
  EXPECT_NE((*bully)["s"], "down");
  // The objective, and a path to it from where the player stands.
  Do("skip");
  // The first frame was taken while Dana was speaking; these commands move the game on to where an
  // objective is set.
  Do("wait 2");
  Do("press ok");
  Do("tap all");
  f = state.FrameJson(engine());
  ASSERT_TRUE(f.contains("objective")) << f.dump();
  // A reference into the frame, which must therefore not be assigned again while the path is in
  // use. The path runs from the player to the objective, so its two ends are compared with their
  // positions.
  const json& path = f["objective"]["path"];
  ASSERT_GE(path.size(), 2u);
  EXPECT_NEAR(path[0][0].get<double>(), f["player"]["x"].get<double>(), 0.5);
  EXPECT_NEAR(path[0][1].get<double>(), f["player"]["z"].get<double>(), 0.5);
  EXPECT_NEAR(path.back()[0].get<double>(), f["objective"]["x"].get<double>(), 0.5);
}

TEST_F(ViewStateTest, DoorsLeversTrapsAndSeatsAreDrawnWithTheirStateAndNotAsWalls) {
  Open("");
  Do("wait until play");
  Do("press play");
  const json f = state.FrameJson(engine());
  const json map = json::parse(state.map());
  EXPECT_EQ(Named(map["solids"], "Door"), nullptr) << "the shortcut's door moves: the frames draw it";
  EXPECT_NE(Named(map["solids"], "WallWest"), nullptr);
  ASSERT_TRUE(f.contains("things")) << f.dump();
  std::map<std::string, std::string> kinds;  // node name -> kind (state)
  // Kind and state are joined by a space, and a thing without a state keeps the trailing space: a
  // closed door gives "door closed", a lever gives "lever ". Things with the same name overwrite
  // each other, the last one staying.
  for (const json& t : f["things"]) kinds[t["n"]] = t["k"].get<std::string>() + " " + t.value("s", "");
  EXPECT_EQ(kinds["Door"], "door closed");
  EXPECT_EQ(kinds["Lever"], "lever ");
  // Only the kind is compared, because the trap's state is left open here.
  EXPECT_EQ(kinds["Spikes"].substr(0, 5), "trap ");
  EXPECT_EQ(kinds["Quad bench"], "seat ");
  EXPECT_EQ(kinds["Cafeteria bench"], "seat ");
  EXPECT_EQ(kinds.count("Player"), 0u) << "the player sits; it is no seat";
  // The door has its outline, where it stands.
  for (const json& t : f["things"]) {
    if (t["n"] == "Door") {
      EXPECT_EQ(t["shape"]["pts"].size(), 4u);
    }
  }
}

TEST_F(ViewStateTest, TheRaceCarsAreDrawnWithTheirHeading) {
  Open("");
  Do("wait until play");
  Do("press play");
  Do("show /World/CarRace");
  const json f = state.FrameJson(engine());
  ASSERT_TRUE(f.contains("cars")) << f.dump();
  const json* van = Named(f["cars"], "Van");
  ASSERT_NE(van, nullptr) << f["cars"].dump();
  // No command runs between the frame and this lookup, so both describe the same moment and the
  // tolerance need only cover rounding.
  const glm::vec3 at = engine().FindNode("/World/CarRace/Cars/Van")->position();
  EXPECT_NEAR((*van)["x"].get<double>(), at.x, 0.01);
  EXPECT_NEAR((*van)["z"].get<double>(), at.z, 0.01);
  EXPECT_TRUE((*van)["yaw"].is_number());
  EXPECT_NE(Named(f["cars"], "Rat rocket"), nullptr);
}

TEST_F(ViewStateTest, TheArenaHasItsFloorInTheMapAndItsPiecesInTheFrame) {
  Open("content/arena");
  Do("press play");
  Do("wait 1");
  const json f = state.FrameJson(engine());
  const json map = json::parse(state.map());
  EXPECT_EQ(map["plane"], "xy");
  ASSERT_TRUE(map.contains("arena"));
  const json& tiles = map["arena"]["tiles"];
  ASSERT_FALSE(tiles.empty());
  int band = 0, inner = 0;
  // The conditional picks which counter to raise: tiles whose fifth value is 0 count as the band,
  // the others as inner floor. Both sorts must be present.
  for (const json& t : tiles) (t[4] == 0 ? band : inner)++;
  EXPECT_GT(band, 0);
  EXPECT_GT(inner, 0);
  ASSERT_TRUE(f.contains("arena"));
  EXPECT_EQ(f["arena"]["base"]["hp"], f["arena"]["base"]["max"]);
  EXPECT_EQ(f["arena"]["base"]["won"], false);
  EXPECT_EQ(f["arena"]["base"]["lost"], false);
  EXPECT_TRUE(f["arena"]["turrets"].is_array());
  EXPECT_TRUE(f["arena"]["enemies"].is_array());
}

TEST_F(ViewStateTest, PicturesWithPixelsAreHandedOutOnceByTheirId) {
  Open("");
  Do("wait until play");
  SceneNode* panel = engine().FindNode("/Menu/Main");
  ASSERT_NE(panel, nullptr);
  SceneNode* icon = panel->CreateChild("Icon");
  auto* sprite = engine().assets.Add<SpriteAsset>("downloaded");
  sprite->size = {2, 1};
  // Two pixels of four bytes each, red and then green, to match the size of 2 by 1. The engine's
  // asset store owns the sprite; the widget only refers to it.
  sprite->rgba = {255, 0, 0, 255, 0, 255, 0, 255};
  icon->AddComponent<ImageWidget>()->sprite = sprite;
  const json f = state.FrameJson(engine());
  const json* menu = Named(f["ui"]["panels"], "Main", "title");
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->contains("pics")) << menu->dump();
  const json* pic = Named((*menu)["pics"], "Icon");
  ASSERT_NE(pic, nullptr);
  // The frame writes the id as text, while the pictures handed out below are keyed by the number
  // itself.
  EXPECT_EQ((*pic)["id"], std::to_string(sprite->Id()));
  EXPECT_EQ((*pic)["s"], "downloaded");
  // Among the pictures first seen (the cross-promotion's downloads are on the menu too), once.
  int copies = 0;
  for (const auto& [id, picture] : state.TakeNewPictures())
    if (id == sprite->Id()) {
      ++copies;
      EXPECT_EQ(picture.width, 2);
      EXPECT_EQ(picture.rgba, sprite->rgba);
    }
  EXPECT_EQ(copies, 1);
  // The icon is still on the menu in this second frame, so an empty result shows that ids already
  // taken are remembered.
  state.FrameJson(engine());
  EXPECT_TRUE(state.TakeNewPictures().empty());
}

TEST_F(ViewStateTest, TheDownloadedCrossPromotionIconIsHandedOutWithItsButton) {
  Open("");
  Do("wait until play");
  const json f = state.FrameJson(engine());
  const json* icon = Named(f["ui"]["panels"], "/CrossPromo/Icon", "p");
  ASSERT_NE(icon, nullptr) << f["ui"].dump();
  const json* game = Named((*icon)["buttons"], "/CrossPromo/Icon/Game", "p");
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE((*game)["pic"].contains("id")) << game->dump();
  const std::string id = (*game)["pic"]["id"];
  bool handedOut = false;
  for (const auto& [pictureId, picture] : state.TakeNewPictures())
    if (std::to_string(pictureId) == id) {
      handedOut = true;
      // Four bytes a pixel. The cast comes first so that the whole product is computed as size_t
      // and matches the type of size().
      EXPECT_EQ(picture.rgba.size(), static_cast<std::size_t>(picture.width) * picture.height * 4);
      EXPECT_EQ(picture.width, (*game)["pic"]["w"].get<double>());
    }
  EXPECT_TRUE(handedOut);
}

}  // namespace
}  // namespace campus::app
