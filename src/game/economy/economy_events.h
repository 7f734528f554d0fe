#pragma once
// Small helpers shared by the economy's screens: analytics events (skipped while no analytics
// manager is linked), the names of the numbered shop events, and lookups and an image fill that
// tolerate absent references (the engine's SetActive and SetText do the same for nodes and labels).

#include <cstdlib>
#include <string>

#include "game/core/service_calls.h"
#include "platform/engine/node.h"
#include "platform/engine/object.h"
#include "platform/engine/ui.h"

namespace economy {

using services::logEvent;

/// A numbered standard event: prefix + the absolute value of n + suffix ("weapon_3_selected").
inline std::string numberedEvent(const char* prefix, long long n, const char* suffix) {
  return std::string(prefix) + std::to_string(std::llabs(n)) + suffix;
}

/// Sets an image's fill, when the image is there.
inline void setFill(const campus::Ref<campus::ImageWidget>& image, float fill) {
  if (campus::ImageWidget* i = image.Get()) i->fillAmount = fill;
}

/// Child `index` of `parent`, or nullptr when either is missing.
inline campus::SceneNode* childAt(campus::SceneNode* parent, int index) {
  if (!parent || index < 0 || index >= parent->childCount()) return nullptr;
  return parent->GetChild(index);
}

template <class T>
const T* entryAt(const std::vector<T>& list, int index) {
  if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
  return &list[static_cast<std::size_t>(index)];
}

}  // namespace economy
