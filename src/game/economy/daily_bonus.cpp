/*
 * Decides whether a day has passed since the bonus panel last opened, opens it, and pays the prize
 * when today's box is tapped. On start, CheckDate compares the device clock with the stored
 * moment, writes a new one and passes the day counter to p_selectThis, which draws the boxes and
 * arms today's box through mainInt. functionSelectMainBox is both the drawing step and the tap
 * handler, and it pays when its index equals mainInt, so mainInt is set after the first drawing.
 * Opening the panel restarts the 24 hours, while the day counter is written here on a claim.
 */
#include "game/economy/daily_bonus.h"

#include <charconv>

#include "game/core/links/cross_promo.h"
#include "game/core/links/player_character.h"
#include "game/core/playerPrefz.h"
#include "game/economy/economy_events.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

using campus::Ref;
using campus::SceneNode;
using economy::childAt;
using campus::SetActive;

namespace {
constexpr std::uint64_t localBit = std::uint64_t{1} << 63;
// Keeps bits 0 to 61, so the two top bits drop out on decoding and cannot be disturbed by the tick
// count on encoding.
constexpr std::uint64_t tickMask = (std::uint64_t{1} << 62) - 1;
}  // namespace

// The offset is taken off first, so one instant gives the same text in every zone. Bit 63 is the
// sign bit, which makes the text negative: local second 3600 at offset 60 is UTC second 0, or
// 621355968000000000 ticks, written as -8602016068854775808.
std::string dailyMoment::encode(std::int64_t localUnixSeconds, int offsetMinutes) {
  const std::int64_t utcSeconds = localUnixSeconds - static_cast<std::int64_t>(offsetMinutes) * 60;
  std::int64_t ticks = unixEpochTicks + utcSeconds * ticksPerSecond;
  if (ticks < 0) ticks += std::int64_t{1} << 62;
  const std::uint64_t bits = (static_cast<std::uint64_t>(ticks) & tickMask) | localBit;
  return std::to_string(static_cast<std::int64_t>(bits));
}

std::optional<std::int64_t> dailyMoment::decodeUtcTicks(const std::string& text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // A text such as "12x" stops the parser before the end and is rejected, as is a number that does
  // not fit in 64 bits.
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(value) & tickMask);
}

// --- dailyBonus_UI ---------------------------------------------------------------------------

CAMPUS_DEFINE_RECORD(DetailList) {
  CAMPUS_FIELD(title);
  CAMPUS_FIELD(desc);
}

CAMPUS_DEFINE_TYPE(dailyBonus_UI) {
  CAMPUS_FIELD(boxesRects);
  CAMPUS_FIELD(shineBox);
  CAMPUS_FIELD(selectedRing);
  CAMPUS_FIELD(iconName);
  CAMPUS_FIELD(iconDetail);
  CAMPUS_FIELD(dlArray);
  CAMPUS_FIELD(tick);
  CAMPUS_FIELD(tickLess);
  CAMPUS_FIELD(canBeRewarded);
  CAMPUS_FIELD(mainInt);
  CAMPUS_OP(functionSelectMainBox);
  CAMPUS_OP(giveRelevantAward);
  CAMPUS_OP(zbackButton_ref);
}

// Null when the box, its mark or the mark's image is missing, so callers test the result before
// setting a sprite.
campus::ImageWidget* dailyBonus_UI::tickOf(int box) const {
  SceneNode* mark = childAt(childAt(boxesRects.Get(), box), tickChild);
  return mark ? mark->GetComponent<campus::ImageWidget>() : nullptr;
}

void dailyBonus_UI::p_selectThis(int num, bool canBe) {
  canBeRewarded = canBe;
  const int today = num - 1;
  // This first call never pays: mainInt does not name today's box yet.
  functionSelectMainBox(today);
  mainInt = today;
  SceneNode* boxes = boxesRects.Get();
  if (!boxes) return;
  for (int i = 0; i < boxes->childCount(); ++i) {
    SceneNode* mark = childAt(boxes->GetChild(i), tickChild);
    SetActive(mark, i <= today);
    // With num 3, boxes 0 and 1 get tick, box 2 gets tickLess, and the marks from box 3 on are
    // hidden.
    if (campus::ImageWidget* image = tickOf(i); image && i <= today) image->sprite = i < today ? tick : tickLess;
  }
}

void dailyBonus_UI::functionSelectMainBox(int n) {
  for (SceneNode* parent : {boxesRects.Get(), shineBox.Get()}) {
    if (!parent) continue;
    const bool boxes = parent == boxesRects.Get();
    for (int i = 0; i < parent->childCount(); ++i) {
      SceneNode* target = boxes ? childAt(parent->GetChild(i), highlightChild) : parent->GetChild(i);
      SetActive(target, i == n);
    }
  }
  if (const DetailList* detail = economy::entryAt(dlArray, n)) {
    campus::SetText(iconName, detail->title);
    campus::SetText(iconDetail, detail->desc);
  }
  if (n != mainInt) return;
  giveRelevantAward(n);
  if (campus::ImageWidget* image = tickOf(n)) image->sprite = tick;
  playerPrefz::setDailyInt();
  // The value 100 matches none of the six box indexes, so a second tap on the same box redraws it
  // without paying again.
  mainInt = claimed;
}

void dailyBonus_UI::giveRelevantAward(int n) {
  switch (n) {
    case 0: playerPrefz::addCash(300); break;
    // Items and weapons are numbered from 1 as in the inventory, so weapon 4 below is the
    // inventory's weapon box 3.
    case 1: for (int i = 0; i < 3; ++i) playerPrefz::incrementThisItem(1); break;
    case 2: playerPrefz::addCash(900); break;
    case 3: for (int i = 0; i < 3; ++i) playerPrefz::incrementThisItem(2); break;
    case 4: playerPrefz::addCash(1500); break;
    case 5: playerPrefz::unlockThisWeapon(4); break;
    default: break;
  }
}

void dailyBonus_UI::zbackButton_ref() {
  if (playerWeaponsLink* manager = coreLink<playerWeaponsLink>::Find()) manager->refreshWeapons();
}

// --- dailyBonus_main -------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(dailyBonus_main) {
  CAMPUS_FIELD(currentDate);
  CAMPUS_FIELD(canBeRewarded);
  CAMPUS_FIELD(dailyBonusGO);
  CAMPUS_OP(CheckDate);
  CAMPUS_OP(openDailyScreen);
}

void dailyBonus_main::Started() { CheckDate(); }

void dailyBonus_main::CheckDate() {
  campus::Device& device = campus::engine().device;
  const int offset = device.utcOffsetMinutes;
  currentDate = device.NowUnixSeconds() + static_cast<std::int64_t>(offset) * 60;
  campus::KeyValueStore& store = campus::Store();
  const char* key = progressKeys::dailyBonusMoment;
  if (store.HasKey(key)) {
    const std::string text = store.GetString(key);
    if (const auto stored = dailyMoment::decodeUtcTicks(text)) {
      // Both sides in UTC: the local offset cancels out. A clock set back reads as less than a day.
      const std::int64_t nowTicks = dailyMoment::unixEpochTicks + (currentDate - offset * 60LL) * dailyMoment::ticksPerSecond;
      // At exactly 86400 seconds the panel opens. Returning here leaves the stored moment alone,
      // so repeated checks do not push the next bonus back.
      if (nowTicks - *stored < day * dailyMoment::ticksPerSecond) return;
    } else {
      // Only this component writes the key; a text it cannot read is replaced by a fresh moment.
      campus::Log::Warning("dailyBonus_main: \"" + std::string(key) + "\" holds \"" + text +
                           "\", not a stored moment; it is written anew");
    }
  } else {
    services::showIcons(crossPromoScreen::MainMenu);
  }
  canBeRewarded = true;
  // Stored before the panel opens, so the next wait counts from the opening and not from the
  // claim.
  store.SetString(key, dailyMoment::encode(currentDate, offset));
  openDailyScreen();
}

void dailyBonus_main::openDailyScreen() {
  campus::Log::Info("Daily");
  SceneNode* panel = dailyBonusGO.Get();
  if (panel) {
    panel->SetActive(true);
    if (auto* ui = panel->GetComponent<dailyBonus_UI>()) ui->p_selectThis(playerPrefz::getDailyInt(), canBeRewarded);
  }
  services::hideIcons();
}
