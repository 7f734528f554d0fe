#pragma once
// The daily bonus: once a day (24 hours on the device clock after the panel last opened) a panel
// with six day boxes opens; the day counter walks through days 1 to 6 and starts again at 1, and
// tapping today's box pays its prize once (dailyBonus_main decides and remembers, dailyBonus_UI
// draws and pays). Also the stored moment's format (dailyMoment).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/ui.h"

/// The moment stored under "sysString": the decimal text of a signed 64-bit number whose bit 63
/// marks a local time and whose bits 0 to 61 hold the UTC moment in 100-nanosecond ticks since
/// 0001-01-01 00:00:00.
struct dailyMoment {
  static constexpr std::int64_t ticksPerSecond = 10'000'000;
  /// 1970-01-01 00:00:00 in ticks since 0001-01-01.
  static constexpr std::int64_t unixEpochTicks = 621'355'968'000'000'000;

  /// The text for local clock time `localUnixSeconds` (seconds since 1970 as the local clock
  /// reads) in a zone `offsetMinutes` east of UTC.
  static std::string encode(std::int64_t localUnixSeconds, int offsetMinutes);
  /// UTC ticks since 0001-01-01 of a stored text; nothing when it is not a decimal 64-bit number.
  static std::optional<std::int64_t> decodeUtcTicks(const std::string& text);
};

/// Title and description of one day box.
struct DetailList {
  CAMPUS_RECORD(DetailList)
  std::string title;
  std::string desc;
};

/// The day boxes and the prizes.
class dailyBonus_UI : public campus::Component {
  CAMPUS_TYPE(dailyBonus_UI, campus::Component)

 public:
  static constexpr int tickChild = 2;
  static constexpr int highlightChild = 3;
  /// `mainInt` when nothing has been set up, and after a claim.
  static constexpr int notSetUp = 1000;
  static constexpr int claimed = 100;

  /// Its children are the six day boxes (box index = day - 1).
  campus::Ref<campus::NodeTransform> boxesRects;
  campus::Ref<campus::NodeTransform> shineBox;
  campus::Ref<campus::NodeTransform> selectedRing;
  campus::Ref<campus::TextLabel> iconName;
  campus::Ref<campus::TextLabel> iconDetail;
  std::vector<DetailList> dlArray;
  campus::Ref<campus::SpriteAsset> tick;
  campus::Ref<campus::SpriteAsset> tickLess;
  bool canBeRewarded = false;
  /// The box that can still be claimed.
  int mainInt = notSetUp;

  /// Draws the boxes for day `num` (today's box can be claimed).
  void p_selectThis(int num, bool canBe);
  /// A tap on box n: shows it, and claims it if it is today's.
  void functionSelectMainBox(int n);
  void giveRelevantAward(int n);
  /// Back: the character shows a weapon won here at once.
  void zbackButton_ref();

 private:
  campus::ImageWidget* tickOf(int box) const;
};

/// Opens the daily bonus panel when a day has passed.
class dailyBonus_main : public campus::Component {
  CAMPUS_TYPE(dailyBonus_main, campus::Component)

 public:
  static constexpr std::int64_t day = 24 * 60 * 60;

  /// The local clock time of the last check, in seconds since 1970.
  std::int64_t currentDate = 0;
  bool canBeRewarded = false;
  /// The panel; it carries the dailyBonus_UI.
  campus::Ref<campus::SceneNode> dailyBonusGO;

  void Started() override;
  void CheckDate();
  void openDailyScreen();
};
