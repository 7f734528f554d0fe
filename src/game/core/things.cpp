/*
 * Registers the group's node list and both events for reflection.
 */
#include "game/core/things.h"

CAMPUS_DEFINE_RECORD(things) {
  CAMPUS_FIELD(arrayThings);
  CAMPUS_FIELD(eventThingsON);
  CAMPUS_FIELD(eventThingsOFF);
}
