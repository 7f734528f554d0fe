#pragma once
// The services' managers live for the whole game: one instance, kept across scene loads, found
// once from anywhere.

#include "platform/engine/engine.h"
#include "platform/engine/statics.h"

namespace campus {

/// The live instance kept in `slot`; else the scene's one, which is kept there from then on and
/// across scene loads. Null without an engine or an instance.
template <class T>
T* PersistentInstance(Static<Ref<T>>& slot) {
  if (T* live = slot->Get()) return live;
  if (!Engine::HasCurrent()) return nullptr;
  T* found = engine().FindObjectOfType<T>();
  if (found) {
    slot = Ref<T>(found);
    engine().DontDestroyOnLoad(found->node());
  }
  return found;
}

}  // namespace campus
