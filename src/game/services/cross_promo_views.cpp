/*
 * Presents the promoted games as a cycling icon, a cycling banner and an interstitial, and drives
 * two simpler promotion widgets that need no downloaded list. The three list views are single
 * instances that subscribe in `Started`, copy the arriving list and keep the address and package
 * of the entry on display, so a click opens the game whose picture is set. In the icon and banner
 * views the panel has two independent switches, its active flag and its scale, and shows only when
 * both allow it. The cycle raises the flag once there is a picture, while the show and hide calls
 * set the scale.
 */
#include "game/services/cross_promo_views.h"

#include "game/services/vexo_analytics.h"
#include "game/services/vexo_core.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

using campus::Ref;
using campus::SceneNode;

namespace {

// The comma expression runs the registration during static initialisation; the bool exists only to
// give it a place. The provider reads `Instance` at each call, so it can be registered before a
// controller exists.
const bool linked = (coreLink<crossPromoLink>::Provide([]() -> crossPromoLink* {
                       return CrossPromoClientController::Instance->Get();
                     }),
                     true);

/// Analytics events of the views go out only while the manager exists.
void logEvent(const std::string& name) {
  if (VexoAnalyticsManager* analytics = VexoAnalyticsManager::Instance()) analytics->LogEvent(name);
}

void setActive(const Ref<SceneNode>& node, bool active) {
  if (SceneNode* n = node.Get()) n->SetActive(active);
}
// Scale 0 hides a node without touching its active flag, which the cycles set on their own.
void setScale(const Ref<SceneNode>& node, float s) {
  if (SceneNode* n = node.Get()) n->SetLocalScale(glm::vec3(s));
}

/// The picture of a button: the image on the button's node.
campus::ImageWidget* pictureOf(const Ref<campus::ButtonWidget>& button) {
  campus::ButtonWidget* b = button.Get();
  return b ? b->GetComponent<campus::ImageWidget>() : nullptr;
}

/// An index past the list's end counts as 0.
std::size_t entryIndex(int index, std::size_t size) {
  // For size 3, index 2 stays 2, while 3 and -1 become 0. Size 0 also gives 0, so callers must
  // rule out an empty list before indexing with the result.
  return index >= 0 && static_cast<std::size_t>(index) < size ? static_cast<std::size_t>(index) : 0;
}
// Wraps at the end: with size 3, 1 leads to 2 and 2 leads to 0. A single entry keeps following
// itself.
int nextIndex(std::size_t used, std::size_t size) { return used + 1 >= size ? 0 : static_cast<int>(used + 1); }

/// The first instance registers itself and survives scene loads; a later copy destroys its node.
template <class T>
bool registerFirst(T* self) {
  T* live = T::Instance->Get();
  // An instance that is already registered passes this test, so calling again for the same object
  // does not destroy it.
  if (live && live != self) {
    campus::engine().Destroy(self->node());
    return false;
  }
  T::Instance = Ref<T>(self);
  campus::engine().DontDestroyOnLoad(self->node());
  return true;
}

}  // namespace

// --- LayoutRectExtensions ----------------------------------------------------------------------

void LayoutRectExtensions::SetAnchor(campus::UiRect& rect, AnchorPresets preset, int, int) {
  auto set = [&](glm::vec2 mn, glm::vec2 mx) {
    rect.anchorMin = mn;
    rect.anchorMax = mx;
  };
  // Point anchors: both anchors and the pivot share one point, with (0, 0) at the bottom left and
  // (1, 1) at the top right.
  auto setAll = [&](glm::vec2 v) {
    set(v, v);
    rect.pivot = v;
  };
  switch (preset) {
    case AnchorPresets::TopLeft: setAll({0, 1}); break;
    case AnchorPresets::TopCenter: setAll({0.5f, 1}); break;
    case AnchorPresets::TopRight: setAll({1, 1}); break;
    case AnchorPresets::MiddleLeft: setAll({0, 0.5f}); break;
    case AnchorPresets::MiddleCenter: setAll({0.5f, 0.5f}); break;
    case AnchorPresets::MiddleRight: setAll({1, 0.5f}); break;
    case AnchorPresets::BottomLeft: setAll({0, 0}); break;
    case AnchorPresets::BottomCenter: set({0.5f, 0}, {0.5f, 0}); break;
    case AnchorPresets::BottomRight: setAll({1, 0}); break;
    case AnchorPresets::BottomStretch: break;
    // For the stretch presets the two anchors differ along the stretched axis: x 0 to 0 and y 0 to
    // 1 spans the full height at the left edge. The pivot keeps its former value.
    case AnchorPresets::VertStretchLeft: set({0, 0}, {0, 1}); break;
    case AnchorPresets::VertStretchRight: set({1, 0}, {1, 1}); break;
    case AnchorPresets::VertStretchCenter: set({0.5f, 0}, {0.5f, 1}); break;
    case AnchorPresets::HorStretchTop: set({0, 1}, {1, 1}); break;
    case AnchorPresets::HorStretchMiddle: set({0, 0.5f}, {1, 0.5f}); break;
    case AnchorPresets::HorStretchBottom: set({0, 0}, {1, 0}); break;
    case AnchorPresets::StretchAll: set({0, 0}, {1, 1}); break;
  }
}

CAMPUS_DEFINE_RECORD(CrossPromoModel) {
  CAMPUS_FIELD(_screenName);
  CAMPUS_FIELD(hideButtonShowstatus);
  CAMPUS_FIELD(anchorPreset);
  CAMPUS_FIELD(iconPosition);
  CAMPUS_FIELD(iconSize);
}

// --- CrossPromoClientController ----------------------------------------------------------------

CAMPUS_DEFINE_TYPE(CrossPromoClientController) {
  CAMPUS_FIELD(_crossPromoModel);
  CAMPUS_FIELD(currentIndex);
  CAMPUS_FIELD(currentURL);
  CAMPUS_FIELD(currentPackage);
  CAMPUS_FIELD(_crossPromoBtn);
  CAMPUS_FIELD(_Bagde);
  CAMPUS_FIELD(_CrossPromoPannel);
  CAMPUS_FIELD(_hideButton);
  CAMPUS_FIELD(HideFlag);
  CAMPUS_OP(ShowIconsOn);
  CAMPUS_OP(HideIcons);
  CAMPUS_OP(OnClick);
  CAMPUS_OP(HideBtnClick);
  CAMPUS_OP(ShowIconsAfterHiddenInterval);
}

void CrossPromoClientController::Created() {
  // A duplicate leaves before it changes anything. `registerFirst` repeats this test, which the
  // surviving instance then passes.
  if (CrossPromoClientController* live = Instance->Get(); live && live != this) {
    campus::engine().Destroy(node());
    return;
  }
  // Clears a value stored in the scene, so the icon does not start out dismissed.
  HideFlag = false;
  registerFirst(this);
}

void CrossPromoClientController::Started() {
  Ref<CrossPromoClientController> self(this);
  // The listener holds a `Ref` and asks it on each click, so a button that outlives this component
  // does not call into a destroyed object.
  if (campus::ButtonWidget* b = _crossPromoBtn.Get()) b->onClick.AddListener([self] {
    if (auto* c = self.Get()) c->OnClick();
  });
  // The panel starts hidden by both switches: the first picture activates it and `ShowIconsOn`
  // scales it up. A show call made before this point is undone here.
  setScale(_CrossPromoPannel, 0);
  setActive(_CrossPromoPannel, false);
  if (campus::ImageWidget* picture = pictureOf(_crossPromoBtn)) picture->SetEnabled(false);
  if (campus::ImageWidget* badge = _Bagde.Get()) badge->SetEnabled(false);
  // Only lists raised after this subscription arrive. The returned hook is kept for the destructor
  // to remove.
  hook_ = CrossPromotionServerController::onCrossPromoIconLoaded->Add([self](const AppDetailsList& list) {
    if (auto* c = self.Get()) c->onListArrived(list);
  });
}

CrossPromoClientController::~CrossPromoClientController() {
  // The test covers an instance destroyed before `Started` subscribed, such as a duplicate.
  if (hook_) CrossPromotionServerController::onCrossPromoIconLoaded->Remove(hook_);
}

void CrossPromoClientController::onListArrived(const AppDetailsList& list) {
  VexoLogsManager::DebugLog(*this, "onCrossPromoIconLoaded");
  StartRoutine(cycle(list));
}

// Takes the list by value because the routine outlives the event call that delivered it; `entry`
// refers into this copy.
campus::Routine CrossPromoClientController::cycle(AppDetailsList list) {
  if (list.empty()) co_return;
  for (;;) {
    if (campus::ImageWidget* picture = pictureOf(_crossPromoBtn)) picture->SetEnabled(true);
    if (campus::ImageWidget* badge = _Bagde.Get()) badge->SetEnabled(true);
    // Checked on every step, so a dismissed panel stays off while the pictures behind it keep
    // advancing.
    if (!HideFlag) setActive(_CrossPromoPannel, true);
    const std::size_t i = entryIndex(currentIndex, list.size());
    const AppDetails& entry = list[i];
    if (campus::ImageWidget* picture = pictureOf(_crossPromoBtn)) picture->sprite = entry.icon;
    currentURL = entry.url;
    currentPackage = entry.packageName;
    // `currentIndex` already names the next entry during the wait; what is on display is described
    // by `currentURL` and `currentPackage`. Three entries starting at 0 are shown as 0, 1, 2, 0.
    currentIndex = nextIndex(i, list.size());
    // Waits in real time, so the icon keeps changing while the game's time scale is 0.
    co_await campus::waitRealtime(cycleSeconds);
  }
}

void CrossPromoClientController::ShowIcons(crossPromoScreen screen) { ShowIconsOn(static_cast<int>(screen)); }

void CrossPromoClientController::ShowIconsOn(int screen) {
  // A screen outside 0 to 3, or without a configured model, keeps the previous placement and hide
  // button, yet the panel is still scaled up below.
  if (screen >= 0 && screen <= 3 && static_cast<std::size_t>(screen) < _crossPromoModel.size()) {
    const CrossPromoModel& model = _crossPromoModel[static_cast<std::size_t>(screen)];
    setActive(_hideButton, model.hideButtonShowstatus == StatusOfCrossButtonShow::YES);
    if (SceneNode* panel = _CrossPromoPannel.Get()) {
      if (campus::UiRect* rect = panel->GetComponent<campus::UiRect>()) {
        // Anchors, position and size are all rewritten, so none of them carries over from the
        // former screen. The pivot can, since the stretch presets do not set it.
        LayoutRectExtensions::SetAnchor(*rect, model.anchorPreset);
        rect->anchoredPosition = {model.iconPosition.x, model.iconPosition.y};
        rect->sizeDelta = model.iconSize;
      }
    }
  }
  // Permits display but does not activate the panel; before the first list arrives the icon
  // therefore stays hidden.
  setScale(_CrossPromoPannel, 1);
}

// Leaves the active flag and `HideFlag` alone: the cycle runs on, and the next show call brings
// back the current picture at once.
void CrossPromoClientController::HideIcons() { setScale(_CrossPromoPannel, 0); }

void CrossPromoClientController::OnClick() {
  logEvent("cp_icon_clk_" + currentPackage);
  campus::Log::Info(currentPackage);
  campus::engine().device.OpenURL(currentURL);
}

void CrossPromoClientController::HideBtnClick() {
  // Without this flag the next step of `cycle` would activate the panel again.
  HideFlag = true;
  setActive(_CrossPromoPannel, false);
  setActive(_hideButton, false);
}

void CrossPromoClientController::ShowIconsAfterHiddenInterval() {
  // Lets later cycle steps activate the panel again. The scale is not touched, so a panel hidden
  // through `HideIcons` remains invisible until a show call.
  HideFlag = false;
  setActive(_CrossPromoPannel, true);
  setActive(_hideButton, true);
}

// --- CrossPromoInterstitial --------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(CrossPromoInterstitial) {
  CAMPUS_FIELD(_interstitialPanel);
  CAMPUS_FIELD(_installButton);
  CAMPUS_FIELD(_adImage);
  CAMPUS_FIELD(currentIndex);
  CAMPUS_FIELD(currentURL);
  CAMPUS_FIELD(currentPackage);
  CAMPUS_FIELD(_isLoaded);
  CAMPUS_FIELD(imprCount);
  CAMPUS_FIELD(maxCount);
  CAMPUS_OP(isLoaded);
  CAMPUS_OP(showInterstitial);
  CAMPUS_OP(hideInterstitial);
  CAMPUS_OP(OnClick);
}

void CrossPromoInterstitial::Created() { registerFirst(this); }

void CrossPromoInterstitial::Started() {
  _crossPromoAppsData.clear();
  Ref<CrossPromoInterstitial> self(this);
  if (campus::ButtonWidget* b = _installButton.Get()) b->onClick.AddListener([self] {
    if (auto* c = self.Get()) c->OnClick();
  });
  hook_ = CrossPromotionServerController::onInterstitialLoaded->Add([self](const AppDetailsList& list) {
    if (auto* c = self.Get()) c->onListArrived(list);
  });
}

CrossPromoInterstitial::~CrossPromoInterstitial() {
  if (hook_) CrossPromotionServerController::onInterstitialLoaded->Remove(hook_);
}

void CrossPromoInterstitial::onListArrived(const AppDetailsList& list) {
  VexoLogsManager::DebugLog(*this, "CrossPromotionServerController__onInterstitialLoaded()");
  _isLoaded = true;
  _crossPromoAppsData = list;
  // Three closings per entry: a list of 4 games allows 12 before `hideInterstitial` clears
  // `_isLoaded`.
  maxCount = 3 * static_cast<int>(list.size());
  // The index may come from the scene or from a longer earlier list, hence the fallback to 0. The
  // corrected value is not stored; `hideInterstitial` corrects it again before advancing.
  showEntry(static_cast<int>(entryIndex(currentIndex, list.size())));
}

// Prepares picture, address and package together without changing visibility, so the panel already
// has its content when `showInterstitial` activates it.
void CrossPromoInterstitial::showEntry(int index) {
  if (_crossPromoAppsData.empty()) return;
  const AppDetails& entry = _crossPromoAppsData[entryIndex(index, _crossPromoAppsData.size())];
  if (campus::ImageWidget* image = _adImage.Get()) image->sprite = entry.icon;
  currentURL = entry.url;
  currentPackage = entry.packageName;
}

void CrossPromoInterstitial::showInterstitial() {
  // Without a loaded list nothing happens, not even the opening event, so a caller waiting for the
  // closing event has to ask `isLoaded` first.
  if (!_isLoaded) return;
  // Listeners hear of the opening before the panel appears.
  if (onAdOpening->size() > 0) onAdOpening->Call("video");
  setActive(_interstitialPanel, true);
  logEvent("cp_inter_Impr_" + currentPackage);
}

void CrossPromoInterstitial::hideInterstitial() {
  if (onAdClosed->size() > 0) onAdClosed->Call("video");
  setActive(_interstitialPanel, false);
  // The next entry, and the end of standing in once every entry was seen three times.
  ++imprCount;
  // With 2 games `maxCount` is 6, so the sixth closing ends the availability. The entry still
  // advances below.
  if (imprCount >= maxCount) _isLoaded = false;
  if (_crossPromoAppsData.empty()) return;
  const std::size_t used = entryIndex(currentIndex, _crossPromoAppsData.size());
  currentIndex = nextIndex(used, _crossPromoAppsData.size());
  // The panel is already inactive here, so the picture changes out of the player's sight.
  showEntry(currentIndex);
}

void CrossPromoInterstitial::OnClick() {
  logEvent("cp_inter_clk_" + currentPackage);
  // The address must be opened before hiding, because `hideInterstitial` moves `currentURL` and
  // `currentPackage` on to the next game.
  campus::engine().device.OpenURL(currentURL);
  hideInterstitial();
}

// --- CrossPromoBanner --------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(CrossPromoBanner) {
  CAMPUS_FIELD(currentIndex);
  CAMPUS_FIELD(currentURL);
  CAMPUS_FIELD(currentPackage);
  CAMPUS_FIELD(_crossPromoBtn);
  CAMPUS_FIELD(_CrossPromoPannel);
  CAMPUS_OP(ShowCrossPromoBanner);
  CAMPUS_OP(HideCrossPromoBanner);
  CAMPUS_OP(OnClick);
}

void CrossPromoBanner::Created() { registerFirst(this); }

void CrossPromoBanner::Started() {
  Ref<CrossPromoBanner> self(this);
  if (campus::ButtonWidget* b = _crossPromoBtn.Get()) b->onClick.AddListener([self] {
    if (auto* c = self.Get()) c->OnClick();
  });
  // As with the icon, the first picture raises the active flag and `ShowCrossPromoBanner` the
  // scale.
  setScale(_CrossPromoPannel, 0);
  setActive(_CrossPromoPannel, false);
  if (campus::ImageWidget* picture = pictureOf(_crossPromoBtn)) picture->SetEnabled(false);
  hook_ = CrossPromotionServerController::onCrossPromoBannerLoaded->Add([self](const AppDetailsList& list) {
    if (auto* c = self.Get()) c->onListArrived(list);
  });
}

CrossPromoBanner::~CrossPromoBanner() {
  if (hook_) CrossPromotionServerController::onCrossPromoBannerLoaded->Remove(hook_);
}

void CrossPromoBanner::onListArrived(const AppDetailsList& list) {
  VexoLogsManager::DebugLog(*this, "onCrossPromoBannerLoaded");
  StartRoutine(cycle(list));
}

campus::Routine CrossPromoBanner::cycle(AppDetailsList list) {
  if (list.empty()) co_return;
  for (;;) {
    if (campus::ImageWidget* picture = pictureOf(_crossPromoBtn)) picture->SetEnabled(true);
    // The banner has no dismissed state, so each step activates the panel; only the scale keeps it
    // hidden.
    setActive(_CrossPromoPannel, true);
    const std::size_t i = entryIndex(currentIndex, list.size());
    if (campus::ImageWidget* picture = pictureOf(_crossPromoBtn)) picture->sprite = list[i].icon;
    currentURL = list[i].url;
    currentPackage = list[i].packageName;
    currentIndex = nextIndex(i, list.size());
    // Shares the icon's interval, so changing that constant alters the pace of both views.
    co_await campus::waitRealtime(CrossPromoClientController::cycleSeconds);
  }
}

// May be called before any list has arrived, once `Started` has run: the banner then appears when
// the first cycle step activates the panel.
void CrossPromoBanner::ShowCrossPromoBanner() { setScale(_CrossPromoPannel, 1); }
void CrossPromoBanner::HideCrossPromoBanner() { setScale(_CrossPromoPannel, 0); }

void CrossPromoBanner::OnClick() {
  logEvent("cp_banner_clk_" + currentPackage);
  campus::engine().device.OpenURL(currentURL);
}

// --- crossPromotionScript ----------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(crossPromotionScript) {
  CAMPUS_FIELD(ClickSound);
  CAMPUS_OP(OpenLink);
}

void crossPromotionScript::Enabled() {
  // Child 0 is left as the scene has it until the routine's first switch five seconds later.
  if (SceneNode* one = node()->GetChild(1)) one->SetActive(true);
  StartRoutine(changeIcon());
}

// Alternates the first two children. Child 1 is shown at 5 seconds, child 0 at 10, child 1 again
// at 15, and so on; a child that does not exist is skipped.
campus::Routine crossPromotionScript::changeIcon() {
  for (;;) {
    co_await campus::waitRealtime(5.0);
    if (SceneNode* one = node()->GetChild(1)) one->SetActive(true);
    if (SceneNode* zero = node()->GetChild(0)) zero->SetActive(false);
    co_await campus::waitRealtime(5.0);
    if (SceneNode* one = node()->GetChild(1)) one->SetActive(false);
    if (SceneNode* zero = node()->GetChild(0)) zero->SetActive(true);
  }
}

// The link is opened as given, with no store prefix added, so the caller must pass the complete
// address.
void crossPromotionScript::OpenLink(const std::string& Link) {
  campus::engine().device.OpenURL(Link);
  if (campus::SoundEmitter* click = ClickSound.Get()) click->Play();
}

// --- NewGamesIconScript ------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(NewGamesIconScript) {
  CAMPUS_FIELD(newGamePopupPannel);
  CAMPUS_FIELD(NewGameButtons);
  CAMPUS_FIELD(NewGameIconIndex);
  CAMPUS_FIELD(packageName);
  CAMPUS_OP(ChangeNewGameIcons);
  CAMPUS_OP(OpenNewGameMarket);
  CAMPUS_OP(downloadLater);
  CAMPUS_OP(downloadNow);
}

// The method is invoked by its registered name, so renaming it means changing this string, the one
// at the end of `ChangeNewGameIcons` and the `CAMPUS_OP` entry together.
void NewGamesIconScript::Started() { InvokeLater("ChangeNewGameIcons", 9); }

void NewGamesIconScript::ChangeNewGameIcons() {
  campus::Log::Info("ChangeNewGameIcons()");
  // Returning here schedules no further call, so buttons added afterwards do not start the
  // rotation.
  if (NewGameButtons.empty()) return;
  // The index can be set in the scene; it is brought into range before it is used to access the
  // list.
  if (NewGameIconIndex < 0 || static_cast<std::size_t>(NewGameIconIndex) >= NewGameButtons.size()) NewGameIconIndex = 0;
  // Switching off comes before switching on: with a single button both steps hit the same node,
  // and the reverse order would leave it hidden.
  setActive(NewGameButtons[static_cast<std::size_t>(NewGameIconIndex)], false);
  NewGameIconIndex = nextIndex(static_cast<std::size_t>(NewGameIconIndex), NewGameButtons.size());
  setActive(NewGameButtons[static_cast<std::size_t>(NewGameIconIndex)], true);
  // Each call schedules the next. The first button stays for 15 seconds and the others for 9, so
  // three buttons take 33 seconds a round.
  InvokeLater("ChangeNewGameIcons", NewGameIconIndex == 0 ? 15 : 9);
}

// Opens only the popup and remembers the package; the store is reached from `downloadNow`. A later
// call replaces the remembered package.
void NewGamesIconScript::OpenNewGameMarket(const std::string& package) {
  setActive(newGamePopupPannel, true);
  packageName = package;
}

void NewGamesIconScript::downloadLater() { setActive(newGamePopupPannel, false); }

void NewGamesIconScript::downloadNow() {
  setActive(newGamePopupPannel, false);
  // Uses the package from the latest `OpenNewGameMarket` call, appended directly to the store link
  // prefix.
  campus::engine().device.OpenURL(std::string(VexoConstants::storeAppLink) + packageName);
}
