#include "app/lib/player_lookup.h"

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/statics.h"

#if __has_include("game/core/statics_.h")
#include "game/core/statics_.h"
#define CAMPUS_APP_HAS_STATICS 1
#endif

namespace campus::app {

namespace {
// Whatever handle type the game core keeps its player in, read it as a node.
[[maybe_unused]] SceneNode* NodeOf(SceneNode* n) { return n; }
[[maybe_unused]] SceneNode* NodeOf(Component* c) { return c ? c->node() : nullptr; }
template <class T>
[[maybe_unused]] SceneNode* NodeOf(const Ref<T>& r) {
  return NodeOf(r.Get());
}
template <class T>
[[maybe_unused]] SceneNode* NodeOf(const Static<T>& s) {
  return NodeOf(s.get());
}
}  // namespace

SceneNode* FindPlayer(Engine& engine) {
#ifdef CAMPUS_APP_HAS_STATICS
  if (SceneNode* n = NodeOf(statics_::currentPlayer)) return n;
#endif
  return engine.FindWithTag("Player");
}

}  // namespace campus::app
