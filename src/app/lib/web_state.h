#pragma once
// What the web view shows of the running game, read from the live scene as JSON for the page.
//
// - The map: what stands still (the ground, solid colliders as outlines, trigger volumes, the
//   named places, the arena's tile floor). It is read again every few frames and on a scene
//   change, and gets a new version only when it changed, so the page fetches it rarely.
// - The frame: what moves (the player with its heading, every character with its faction and
//   state, the mission marker and the current objective with the path to it, doors, traps and
//   seats, the arena's turrets, enemies, shots and supplies) and the screen (every open panel
//   with its texts, pictures and buttons, the HUD's status, the dialogue box as typed so far,
//   texts shown in the world near the player).
//
// Ground positions are two numbers [east, north]: x and z of the open world, x and y of the
// wave kit's floor (its plane). Pictures with pixels (downloaded ones) are copied out once by
// their asset id, so the server can hand them out without touching the engine.
//
// Everything here runs on the game's thread; the strings it returns are what other threads get.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace campus {
class Engine;
}

namespace campus::app {

struct Screen;

/// A picture's pixels, RGBA, rows top first.
struct ViewPicture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
};

/// The map of the running scene (see above) as JSON; `version` is written into it.
nlohmann::json ReadViewMap(Engine& engine, int version);

/// Reads the view's state frame after frame.
class ViewState {
 public:
  /// The map is read again after this many frames.
  static constexpr int kMapCheckFrames = 30;
  /// The path to the objective is searched again after this many frames.
  static constexpr int kPathFrames = 15;
  /// The stream reads the screen (panels, dialogue, status; the player's figures) every this
  /// many frames, and at once on a scene change; positions are read every frame.
  static constexpr int kScreenFrames = 3;

  ViewState();
  ~ViewState();
  ViewState(const ViewState&) = delete;

  /// Reads one frame (and the map when it is due) and returns the frame as JSON text; the
  /// screen's part is the one last read (see kScreenFrames).
  std::string Frame(Engine& engine);
  /// The frame as JSON with the screen read now, for tests.
  nlohmann::json FrameJson(Engine& engine);

  /// The latest map as JSON text and its version (1 for the first).
  const std::string& map() const { return mapText_; }
  int mapVersion() const { return mapVersion_; }

  /// Pictures with pixels first seen since the last call, by asset id.
  std::vector<std::pair<std::uint64_t, ViewPicture>> TakeNewPictures();

 private:
  struct Cache;
  void CheckMap(Engine& engine);
  /// The frame as JSON text; the screen is read again only when `readScreen` (else its part is
  /// the one last read).
  std::string Write(Engine& engine, bool readScreen);
  /// The screen's part of the frame as JSON text.
  std::string WriteUi(Engine& engine, const Screen& screen);

  std::string mapText_;
  std::string mapBody_;  // the map without its version, to compare
  int mapVersion_ = 0;
  int lastScene_ = -2;
  long long frames_ = 0;
  std::unique_ptr<Cache> cache_;
};

}  // namespace campus::app
