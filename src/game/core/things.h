#pragma once
// things: a group of scene objects switched on and off together, with the events fired when it
// is. The main scene flow switches the menu and the world with it, the car race the race set and
// the world around it.

#include <vector>

#include "platform/engine/node.h"
#include "platform/engine/reflect.h"
#include "platform/engine/scene_event.h"

/// One content group: its nodes and the events fired when it is switched on and off.
struct things {
  CAMPUS_RECORD(things)
  std::vector<campus::Ref<campus::SceneNode>> arrayThings;
  campus::SceneEvent eventThingsON;
  campus::SceneEvent eventThingsOFF;

  /// Sets every node of arrayThings active or inactive, in array order.
  void SetAll(bool active) const { campus::SetActive(arrayThings, active); }
};
