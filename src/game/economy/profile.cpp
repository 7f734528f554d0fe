/*
 * Draws strength, stamina and charm from characterProfile as a level text and fill bars, each time
 * the panel is enabled or its Refresh operation is called. Separately, a hook registered during
 * static initialization passes attack and sprint input to counters in characterProfile, so
 * counting needs no panel. Nothing in the hook redraws an open panel.
 */
#include "game/economy/profile.h"

#include <algorithm>
#include <string>

#include "game/core/characterProfile.h"
#include "game/economy/economy_events.h"
#include "platform/packages/melee_input.h"
#include "platform/packages/third_person.h"

using campus::Ref;

namespace {

// A full of 0 or less is not divided by: a positive value then fills the bar and any other leaves
// it empty. Otherwise 4 of 10 gives 0.4, and 12 of 10 is capped at 1.
float fill(float value, float full) { return full > 0 ? std::min(value / full, 1.f) : (value > 0 ? 1.f : 0.f); }

// The game's addition to the input component: an attack the input starts counts toward strength,
// a sprint it starts toward stamina.
const bool linked = [] {
  campus::MeleeInput::AddInputHook([](campus::MeleeInput& input, campus::MeleeInputFrame& f) {
    campus::ThirdPersonController* c = input.controller();
    if (!c) return;
    // CanAttack keeps presses the character cannot act on from counting. A frame with both attack
    // flags set still makes one call.
    if ((f.weakAttack || f.strongAttack) && c->CanAttack()) characterProfile::recAtk(input.iFlg);
    if (f.sprintStart) characterProfile::recSprint(input.iFlgS);
  });
  return true;
}();

}  // namespace

CAMPUS_DEFINE_TYPE(characterProfileUI) {
  CAMPUS_FIELD(lev);
  CAMPUS_FIELD(levBar);
  CAMPUS_FIELD(detBars);
  CAMPUS_FIELD(detNums);
  CAMPUS_FIELD(barLevel);
  CAMPUS_FIELD(barLevelCollective);
  CAMPUS_OP(Refresh);
}

void characterProfileUI::Enabled() {
  economy::logEvent("character_profile_button");
  Refresh();
}

void characterProfileUI::Refresh() {
  const int stats[] = {characterProfile::get_strength(), characterProfile::get_stamina(), characterProfile::get_charm()};
  const long long sum = static_cast<long long>(stats[0]) + stats[1] + stats[2];
  economy::setFill(levBar, fill(static_cast<float>(sum), barLevelCollective));
  // Statistics 4, 3 and 5 sum to 12, which is level 12 / 3 + 1 = 5, while the level bar stands at
  // 12 / 30 = 0.4 with the default setting.
  campus::SetText(lev, "Lv." + std::to_string(level(sum)));
  for (int i = 0; i < 3; ++i) {
    if (const Ref<campus::ImageWidget>* bar = economy::entryAt(detBars, i))
      economy::setFill(*bar, fill(static_cast<float>(stats[i]), barLevel));
    if (const Ref<campus::TextLabel>* number = economy::entryAt(detNums, i))
      campus::SetText(*number, std::to_string(stats[i]));
  }
}
