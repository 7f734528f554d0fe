/*
 * Handles the main menu's buttons and sound switches, and cycles its background shots. Most
 * handlers pair one action with an analytics event, an interstitial or a change to the
 * cross-promotion icons; playButton also hands control to mainSceneFlow. The music and sound flags
 * in statics_ are the source of truth for the switches: a button flips a flag, then
 * refreshSwitches derives both pictures and the mixer levels from the flags. The camera component
 * shares nothing with the menu and runs its own endless routine.
 */
#include "game/frontend/mainMenu.h"

#include <vector>

#include "game/core/links/ads.h"
#include "game/core/links/analytics.h"
#include "game/core/links/cross_promo.h"
#include "game/core/service_calls.h"
#include "game/core/statics_.h"
#include "game/frontend/mainSceneFlow.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

using campus::Ref;
using campus::SceneNode;

namespace {

using services::logEvent;
using services::interstitial;
using services::hideIcons;

void showMenuIcons() { services::showIcons(crossPromoScreen::MainMenu); }
const char* boolText(bool b) { return b ? "True" : "False"; }
bool onAndroid() { return campus::engine().device.platform == campus::RuntimePlatform::Android; }

// The one path to both mixers. An unassigned mixer is skipped silently, but a parameter name the
// mixer does not expose is logged, since the level would otherwise just fail to change.
void setLevel(const Ref<campus::SoundMixer>& mixer, const char* parameter, int vol) {
  campus::SoundMixer* m = mixer.Get();
  if (!m) return;
  if (!m->SetFloat(parameter, static_cast<float>(vol)))
    campus::Log::Warning("mainMenu: mixer " + m->name + " exposes no parameter " + parameter);
}

}  // namespace

// --- mainMenu --------------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(mainMenu) {
  CAMPUS_FIELD(loadingPanel);
  CAMPUS_FIELD(gameplayObjects);
  CAMPUS_FIELD(PanelExit);
  CAMPUS_FIELD(PanelMoreGames);
  CAMPUS_FIELD(buttonSound);
  CAMPUS_FIELD(MoreGamesURL);
  CAMPUS_FIELD(videoChannelURL);
  CAMPUS_FIELD(socialNetworkURL);
  CAMPUS_FIELD(microblogURL);
  CAMPUS_FIELD(storeDetailsURL);
  CAMPUS_FIELD(I_Music);
  CAMPUS_FIELD(I_Sound);
  CAMPUS_FIELD(S_MusicOff);
  CAMPUS_FIELD(S_SoundOff);
  CAMPUS_FIELD(masterMixer);
  CAMPUS_FIELD(ControllerMixer);
  CAMPUS_OP(playButton);
  CAMPUS_OP(OpenMission);
  CAMPUS_OP(OpenENventry);
  CAMPUS_OP(ButtonSettings);
  CAMPUS_OP(music);
  CAMPUS_OP(soundFX);
  CAMPUS_OP(ButtonExit);
  CAMPUS_OP(ButtonYes_Exit);
  CAMPUS_OP(ButtonNo_Exit);
  CAMPUS_OP(ButtonMoreGames);
  CAMPUS_OP(ButtonYes_MoreGames);
  CAMPUS_OP(ButtonRate);
  CAMPUS_OP(SoicalMediaButtonClick);
  CAMPUS_OP(buttonDeleteALL);
  CAMPUS_OP(crossShow);
  CAMPUS_OP(showIntersitialMainMenu);
  CAMPUS_OP(playButtonSound);
  CAMPUS_OP(SetMusic);
  CAMPUS_OP(SetFX);
  CAMPUS_OP(SetControllerMaster);
  CAMPUS_OP(refreshSwitches);
  CAMPUS_OP(storePageURL);
}

void mainMenu::Created() {
  services::showBanner();
}

void mainMenu::Started() {
  campus::SetActive(loadingPanel, false);
  // Besides drawing the switches, this first call applies the stored choices to the mixers and
  // keeps the scene's own pictures before any of them is replaced.
  refreshSwitches();
}

void mainMenu::refreshSwitches() {
  // The pictures the scene gave the switches stand for "on".
  if (!ownPicturesKept_) {
    ownPicturesKept_ = true;
    if (auto* image = I_Music.Get()) musicPicture_ = image->sprite;
    if (auto* image = I_Sound.Get()) soundPicture_ = image->sprite;
  }
  // The music switch shows and sets the stored music choice.
  const bool musicOn = statics_::music;
  if (auto* image = I_Music.Get()) image->sprite = musicOn ? musicPicture_ : S_MusicOff;
  SetMusic(musicOn ? levelOn : levelOff);
  // The sound switch likewise for sound effects.
  const bool soundOn = statics_::sound;
  if (auto* image = I_Sound.Get()) image->sprite = soundOn ? soundPicture_ : S_SoundOff;
  SetFX(soundOn ? levelOn : levelOff);
  // The sound switch drives two mixers: on sets vFX to 0 and the controller mixer's Master to 5,
  // off sets both to -80. The music switch touches only vM.
  SetControllerMaster(soundOn ? controllerLevelOn : levelOff);
}

void mainMenu::playButton() {
  // The whole menu goes.
  if (SceneNode* menu = node()->parent()) menu->SetActive(false);
  // A later reload of the scene skips the menu.
  statics_::bd_mainMenuFirst = false;
  // The gameplay objects come on.
  campus::SetActive(gameplayObjects, true);
  // The flow switches on the world and sets playGameBoolz; the character bridge hides the
  // loading panel once the player is placed.
  if (mainSceneFlow* flow = mainSceneFlow::instance->Get()) {
    flow->closeLoadingPanel(true);
    flow->startProcedure();
  }
  // An interstitial ad, the analytics event, and the cross-promotion icons hidden.
  interstitial("MainMenu");
  logEvent("play_btn_click");
  hideIcons();
}

void mainMenu::OpenMission() {
  interstitial("Location1");
  hideIcons();
}

void mainMenu::OpenENventry() {
  interstitial("Location2");
  hideIcons();
}

void mainMenu::ButtonSettings() {
  interstitial("Settings");
  logEvent("settings_btn_click");
  hideIcons();
}

void mainMenu::music() {
  // The flag is flipped first because the event and the redraw both read the new value: turning
  // music off logs settings_music_False.
  statics_::music = !statics_::music;
  logEvent(std::string("settings_music_") + boolText(statics_::music));
  refreshSwitches();
}

void mainMenu::soundFX() {
  statics_::sound = !statics_::sound;
  logEvent(std::string("settings_sound_") + boolText(statics_::sound));
  refreshSwitches();
}

void mainMenu::ButtonExit() {
  logEvent("exit_btn_click");
  campus::SetActive(PanelExit, true);
  hideIcons();
  interstitial("Quit");
}

void mainMenu::ButtonYes_Exit() {
  logEvent("exit_button_yes");
  campus::engine().device.Quit();
}

void mainMenu::ButtonNo_Exit() {
  logEvent("exit_button_no");
  campus::SetActive(PanelExit, false);
  // Brings back the icons that ButtonExit hid, as the menu is in view again.
  showMenuIcons();
}

void mainMenu::ButtonMoreGames() {
  campus::SetActive(PanelMoreGames, true);
  logEvent("moregames_btn_click");
}

void mainMenu::ButtonYes_MoreGames() {
  // On other platforms no page opens, and the confirmation simply closes.
  if (onAndroid()) openAddress(MoreGamesURL, "MoreGamesURL");
  campus::SetActive(PanelMoreGames, false);
}

void mainMenu::ButtonRate() {
  logEvent("rateus_btn_click");
  if (onAndroid()) openAddress(storePageURL(), "storeDetailsURL");
}

std::string mainMenu::storePageURL() const {
  // An empty setting stays empty, so openAddress logs it as missing instead of opening a bare
  // query.
  if (storeDetailsURL.empty()) return {};
  // An address without a query gets ?id= and one that already has a query, such as ?hl=en, gets
  // &id=, so the earlier keys survive.
  const char joint = storeDetailsURL.find('?') == std::string::npos ? '?' : '&';
  return storeDetailsURL + joint + "id=" + campus::engine().device.packageIdentifier;
}

void mainMenu::SoicalMediaButtonClick(int id) {
  switch (id) {
    case videoChannelPage: openAddress(videoChannelURL, "videoChannelURL"); break;
    case socialNetworkPage: openAddress(socialNetworkURL, "socialNetworkURL"); break;
    case microblogPage: openAddress(microblogURL, "microblogURL"); break;
    // An id outside the three pages is ignored.
    default: break;
  }
}

void mainMenu::openAddress(const std::string& url, const char* what) {
  // The setting's name is passed along only for this message, so that the log tells which address
  // the scene lacks.
  if (url.empty()) {
    campus::Log::Warning("mainMenu: " + node()->Path() + " has no address in " + what);
    return;
  }
  campus::engine().device.OpenURL(url);
}

void mainMenu::buttonDeleteALL() {
  // Erasing comes before the return to the loading screen, so that what loads next finds the store
  // already empty. Without a flow the keys are still erased, but the menu stays.
  campus::Store().DeleteAll();
  if (mainSceneFlow* flow = mainSceneFlow::instance->Get()) flow->ToSplash();
}

void mainMenu::crossShow(bool value) {
  if (value) showMenuIcons();
  else hideIcons();
}

void mainMenu::showIntersitialMainMenu() { interstitial("MainMenu"); }

void mainMenu::playButtonSound() {
  // The flag is checked here as well, so with sound off the click is not even started, whatever
  // the mixer level.
  if (!statics_::sound) return;
  if (campus::SoundEmitter* click = buttonSound.Get()) click->Play();
}

void mainMenu::SetMusic(int vol) { setLevel(masterMixer, "vM", vol); }
void mainMenu::SetFX(int vol) { setLevel(masterMixer, "vFX", vol); }
void mainMenu::SetControllerMaster(int vol) { setLevel(ControllerMixer, "Master", vol); }

// --- cameraTransitionsMainMenu ---------------------------------------------------------------

CAMPUS_DEFINE_TYPE(cameraTransitionsMainMenu) { CAMPUS_FIELD(time); }

void cameraTransitionsMainMenu::Started() { StartRoutine(cycle()); }

campus::Routine cameraTransitionsMainMenu::cycle() {
  for (;;) {
    // The shots are gathered anew each round, so children added or removed during a wait are taken
    // into account.
    std::vector<Ref<SceneNode>> shots;
    for (const auto& child : node()->children()) shots.emplace_back(child.get());
    const int count = static_cast<int>(shots.size());
    // The index is shared at class level and may come from a menu with more shots: 4 with only 3
    // shots here starts again at 0.
    if (index >= count) index = 0;
    for (int i = 0; i < count; ++i)
      if (SceneNode* shot = shots[static_cast<std::size_t>(i)].Get()) shot->SetActive(i == index);
    // The index moves on before the wait, so a routine stopped while waiting is followed by one
    // that starts at the next shot. Three shots run 0, 1, 2, 0; the count test avoids a remainder
    // by zero.
    index = count > 0 ? (index + 1) % count : 0;
    // The wait is reached even without children, so an empty node does not turn the endless loop
    // into a freeze. A changed time takes effect from the next shot.
    co_await campus::wait(static_cast<double>(time));
  }
}
