/*
 * Publishes the loaded scene's mission catalogue through the class-level instance, which a
 * component created later takes over.
 */
#include "game/core/missionDescriptions.h"

CAMPUS_DEFINE_RECORD(missionDescriptions::desc) {
  CAMPUS_FIELD(reward);
  CAMPUS_FIELD(title);
  CAMPUS_FIELD(description);
}

CAMPUS_DEFINE_TYPE(missionDescriptions) {
  CAMPUS_FIELD(missions_descriptions);
  CAMPUS_OP(entryOf);
}

void missionDescriptions::Created() { instance = campus::Ref<missionDescriptions>(this); }

const missionDescriptions::desc* missionDescriptions::entryOf(int mission) const {
  // With three entries, mission 3 gives index 2, while 0 and 4 give nullptr, so callers must test
  // the result.
  if (mission < 1 || mission > static_cast<int>(missions_descriptions.size())) return nullptr;
  return &missions_descriptions[static_cast<std::size_t>(mission - 1)];
}

CAMPUS_DEFINE_RECORD(missionOption) {
  CAMPUS_FIELD(enum_v);
  CAMPUS_FIELD(enemyParent);
  CAMPUS_FIELD(Trigger);
  CAMPUS_FIELD(cutscene_start);
  CAMPUS_FIELD(cutscene_end);
  CAMPUS_FIELD(starters);
}
