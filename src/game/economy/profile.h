#pragma once
// The character profile panel (characterProfileUI): the level derived from strength, stamina and
// charm, a level bar, and one bar and number per shown statistic. Also the counting that raises
// strength with attacks and stamina with sprints on the player's input component.

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ui.h"

/// The profile panel; it refreshes each time it is enabled.
class characterProfileUI : public campus::Component {
  CAMPUS_TYPE(characterProfileUI, campus::Component)

 public:
  campus::Ref<campus::TextLabel> lev;
  campus::Ref<campus::ImageWidget> levBar;
  /// 0 strength, 1 stamina, 2 charm.
  std::vector<campus::Ref<campus::ImageWidget>> detBars;
  std::vector<campus::Ref<campus::TextLabel>> detNums;
  /// The statistic that fills a detail bar, and the sum that fills the level bar.
  float barLevel = 10;
  float barLevelCollective = 30;

  void Enabled() override;
  void Refresh();

  /// The level of statistics summing to `sum`: sum / 3 (whole part) + 1.
  static int level(long long sum) { return static_cast<int>(sum / 3 + 1); }
};
