#pragma once
// The open world's mission data: the catalogue of titles, descriptions and rewards
// (missionDescriptions) and the record of one mission stage (missionOption).

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/scene_event.h"
#include "platform/engine/statics.h"

/// What ends a mission stage. `itemCollect` and `none` set no goal of their own.
CAMPUS_ENUM(enum_options, enemyCount = 0, enemyCountInTransformOpt = 1, trigger = 2, itemCollect = 3, none = 4)

/// The catalogue of the loaded scene: mission n is entry n - 1.
class missionDescriptions : public campus::Component {
  CAMPUS_TYPE(missionDescriptions, campus::Component)

 public:
  /// One mission's entry.
  struct desc {
    CAMPUS_RECORD(desc)
    int reward = 0;
    std::string title;
    std::string description;
  };

  /// The catalogue created last.
  static inline campus::Static<campus::Ref<missionDescriptions>> instance{};

  std::vector<desc> missions_descriptions;

  void Created() override;

  /// The entry of mission `mission` (counted from 1), or nullptr past either end.
  const desc* entryOf(int mission) const;
};

/// One stage of a mission, played in order by the mission's stage controller.
struct missionOption {
  CAMPUS_RECORD(missionOption)
  enum_options enum_v = enum_options::enemyCount;
  /// For `enemyCountInTransformOpt`: the node whose children are the enemies to defeat.
  campus::Ref<campus::SceneNode> enemyParent;
  /// For `trigger`: the volume the player must reach.
  campus::Ref<campus::SceneNode> Trigger;
  bool cutscene_start = false;
  bool cutscene_end = false;
  /// Fired when the stage begins.
  campus::SceneEvent starters;
};
