#pragma once
// The cross-promotion views: the icon that cycles through the promoted games at a per-screen
// place (CrossPromoClientController), the full-screen interstitial the ad layer shows when no
// paid one is ready (CrossPromoInterstitial), the banner strip (CrossPromoBanner), and two
// widgets that work from scene-set content only (crossPromotionScript, NewGamesIconScript).

#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/core/links/cross_promo.h"
#include "game/services/cross_promo_server.h"
#include "platform/engine/audio.h"
#include "platform/engine/component.h"
#include "platform/engine/statics.h"
#include "platform/engine/ui.h"

/// Layout presets of a UI rectangle.
CAMPUS_ENUM(AnchorPresets, TopLeft = 0, TopCenter = 1, TopRight = 2, MiddleLeft = 3, MiddleCenter = 4,
            MiddleRight = 5, BottomLeft = 6, BottomCenter = 7, BottomRight = 8, BottomStretch = 9,
            VertStretchLeft = 10, VertStretchRight = 11, VertStretchCenter = 12, HorStretchTop = 13,
            HorStretchMiddle = 14, HorStretchBottom = 15, StretchAll = 16)

struct LayoutRectExtensions {
  /// Writes the preset's anchors and pivot (the offsets are not used).
  static void SetAnchor(campus::UiRect& rect, AnchorPresets preset, int offsetX = 0, int offsetY = 0);
};

CAMPUS_ENUM(ScreeName, MainMenu = 0, Loading = 1, GamePlay = 2, ItemSelection = 3)
CAMPUS_ENUM(StatusOfCrossButtonShow, NO = 0, YES = 1)

/// Where the icon sits on one screen.
struct CrossPromoModel {
  CAMPUS_RECORD(CrossPromoModel)
  ScreeName _screenName = ScreeName::MainMenu;
  StatusOfCrossButtonShow hideButtonShowstatus = StatusOfCrossButtonShow::NO;
  AnchorPresets anchorPreset = AnchorPresets::TopLeft;
  glm::vec3 iconPosition{0.f};
  glm::vec2 iconSize{100.f};
};

/// The icon view: one promoted game at a time, changing every five real seconds.
class CrossPromoClientController : public campus::Component, public crossPromoLink {
  CAMPUS_TYPE(CrossPromoClientController, campus::Component)

 public:
  static inline campus::Static<campus::Ref<CrossPromoClientController>> Instance{};
  static constexpr double cycleSeconds = 5.0;

  std::vector<CrossPromoModel> _crossPromoModel;
  int currentIndex = 0;
  std::string currentURL;
  std::string currentPackage;
  campus::Ref<campus::ButtonWidget> _crossPromoBtn;
  campus::Ref<campus::ImageWidget> _Bagde;
  campus::Ref<campus::SceneNode> _CrossPromoPannel;
  campus::Ref<campus::SceneNode> _hideButton;
  bool HideFlag = false;

  void Created() override;
  void Started() override;
  ~CrossPromoClientController() override;

  void ShowIcons(crossPromoScreen screen) override;
  /// By the screen's number, for scene bindings.
  void ShowIconsOn(int screen);
  void HideIcons() override;
  void OnClick();
  void HideBtnClick();
  void ShowIconsAfterHiddenInterval();

 private:
  void onListArrived(const AppDetailsList& list);
  campus::Routine cycle(AppDetailsList list);
  campus::HookId hook_ = 0;
};

/// The full-screen interstitial of promoted games.
class CrossPromoInterstitial : public campus::Component {
  CAMPUS_TYPE(CrossPromoInterstitial, campus::Component)

 public:
  static inline campus::Static<campus::Ref<CrossPromoInterstitial>> Instance{};
  /// Raised with the kind ("video") when the interstitial opens and closes.
  static inline campus::Static<campus::HookList<const std::string&>> onAdOpening{};
  static inline campus::Static<campus::HookList<const std::string&>> onAdClosed{};

  campus::Ref<campus::SceneNode> _interstitialPanel;
  campus::Ref<campus::ButtonWidget> _installButton;
  campus::Ref<campus::ImageWidget> _adImage;
  AppDetailsList _crossPromoAppsData;
  int currentIndex = 0;
  std::string currentURL;
  std::string currentPackage;
  bool _isLoaded = false;
  int imprCount = 0;
  int maxCount = 0;

  void Created() override;
  void Started() override;
  ~CrossPromoInterstitial() override;

  bool isLoaded() const { return _isLoaded; }
  void showInterstitial();
  void hideInterstitial();
  void OnClick();

 private:
  void onListArrived(const AppDetailsList& list);
  void showEntry(int index);
  campus::HookId hook_ = 0;
};

/// The banner strip of promoted games; only a scene binding makes it visible.
class CrossPromoBanner : public campus::Component {
  CAMPUS_TYPE(CrossPromoBanner, campus::Component)

 public:
  static inline campus::Static<campus::Ref<CrossPromoBanner>> Instance{};
  int currentIndex = 0;
  std::string currentURL;
  std::string currentPackage;
  campus::Ref<campus::ButtonWidget> _crossPromoBtn;
  campus::Ref<campus::SceneNode> _CrossPromoPannel;

  void Created() override;
  void Started() override;
  ~CrossPromoBanner() override;

  void ShowCrossPromoBanner();
  void HideCrossPromoBanner();
  void OnClick();

 private:
  void onListArrived(const AppDetailsList& list);
  campus::Routine cycle(AppDetailsList list);
  campus::HookId hook_ = 0;
};

/// Alternates its two children every five real seconds while enabled; buttons open links.
class crossPromotionScript : public campus::Component {
  CAMPUS_TYPE(crossPromotionScript, campus::Component)

 public:
  campus::Ref<campus::SoundEmitter> ClickSound;

  void Enabled() override;
  void OpenLink(const std::string& Link);

 private:
  campus::Routine changeIcon();
};

/// Rotates the new-game buttons and asks before opening a store page.
class NewGamesIconScript : public campus::Component {
  CAMPUS_TYPE(NewGamesIconScript, campus::Component)

 public:
  campus::Ref<campus::SceneNode> newGamePopupPannel;
  std::vector<campus::Ref<campus::SceneNode>> NewGameButtons;
  int NewGameIconIndex = 0;
  std::string packageName;

  void Started() override;
  void ChangeNewGameIcons();
  void OpenNewGameMarket(const std::string& packageName);
  void downloadLater();
  void downloadNow();
};
