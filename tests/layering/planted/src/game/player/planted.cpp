// A planted violation for the layering test: the player subsystem reaching into the story's
// concrete controller instead of its link in game/core/links.
#include "game/core/links/dialogue.h"
#include "game/story/dialogue_controller.h"
