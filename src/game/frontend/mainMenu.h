#pragma once
// The main menu inside the main scene: play, the mission list and inventory buttons, settings
// with the music and sound-effect switches and their mixer levels, the exit confirmation, the
// more-games, rate and social-page buttons, and erasing all progress (mainMenu); and the cycle of
// the menu's background camera shots (cameraTransitionsMainMenu).

#include <string>

#include "platform/engine/assets.h"
#include "platform/engine/audio.h"
#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/engine/statics.h"
#include "platform/engine/ui.h"

/// The main menu's button handlers. Addresses opened by buttons are settings of the scene.
class mainMenu : public campus::Component {
  CAMPUS_TYPE(mainMenu, campus::Component)

 public:
  /// Mixer levels of a switch that is on / off, in the mixer's own units.
  static constexpr int levelOn = 0;
  static constexpr int levelOff = -80;
  static constexpr int controllerLevelOn = 5;
  /// Social pages by the id their buttons pass.
  static constexpr int videoChannelPage = 0;
  static constexpr int socialNetworkPage = 1;
  static constexpr int microblogPage = 2;

  /// The menu's own loading panel, hidden when the menu starts.
  campus::Ref<campus::SceneNode> loadingPanel;
  /// Open-world content switched on by the play button.
  campus::Ref<campus::SceneNode> gameplayObjects;
  campus::Ref<campus::SceneNode> PanelExit;
  campus::Ref<campus::SceneNode> PanelMoreGames;
  campus::Ref<campus::SoundEmitter> buttonSound;
  /// Opened by the more-games confirmation (on Android).
  std::string MoreGamesURL;
  /// The maker's video channel, social-network page and microblog page.
  std::string videoChannelURL;
  std::string socialNetworkURL;
  std::string microblogURL;
  /// The app store's details page; the rate button adds the query key id with this
  /// application's package identifier (on Android).
  std::string storeDetailsURL;
  /// Switch pictures, and what they show while their switch is off.
  campus::Ref<campus::ImageWidget> I_Music;
  campus::Ref<campus::ImageWidget> I_Sound;
  campus::Ref<campus::SpriteAsset> S_MusicOff;
  campus::Ref<campus::SpriteAsset> S_SoundOff;
  /// The game's mixer ("vM" music, "vFX" effects) and the character package's ("Master").
  campus::Ref<campus::SoundMixer> masterMixer;
  campus::Ref<campus::SoundMixer> ControllerMixer;

  void Created() override;
  void Started() override;

  void playButton();
  void OpenMission();
  void OpenENventry();
  void ButtonSettings();
  void music();
  void soundFX();
  void ButtonExit();
  void ButtonYes_Exit();
  void ButtonNo_Exit();
  void ButtonMoreGames();
  void ButtonYes_MoreGames();
  void ButtonRate();
  /// Opens a page of the maker: 0 video channel, 1 social network, 2 microblog.
  void SoicalMediaButtonClick(int id);
  /// Erases every stored key and goes back to the loading screen.
  void buttonDeleteALL();
  void crossShow(bool value);
  void showIntersitialMainMenu();
  void playButtonSound();
  void SetMusic(int vol);
  void SetFX(int vol);
  void SetControllerMaster(int vol);
  /// Shows each switch's picture and sets the mixer levels from statics_.music and .sound.
  void refreshSwitches();
  /// The rate button's address: the store's details page for this application.
  std::string storePageURL() const;

 private:
  void openAddress(const std::string& url, const char* what);
  // The switch pictures as the scene set them, shown again when a switch is back on.
  bool ownPicturesKept_ = false;
  campus::Ref<campus::SpriteAsset> musicPicture_;
  campus::Ref<campus::SpriteAsset> soundPicture_;
};

/// Cycles the menu's camera shots: each child of its node is one shot, shown for `time` seconds.
class cameraTransitionsMainMenu : public campus::Component {
  CAMPUS_TYPE(cameraTransitionsMainMenu, campus::Component)

 public:
  /// The next shot; class-level, so a menu shown again goes on with the next shot.
  static inline campus::Static<int> index{0};
  /// Game seconds per shot.
  float time = 5;

  void Started() override;

 private:
  campus::Routine cycle();
};
