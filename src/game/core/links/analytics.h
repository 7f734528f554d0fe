#pragma once
// The analytics manager (VexoAnalyticsManager), as the game calls it.

#include <string>

#include "game/core/links/link.h"

class analyticsLink {
 public:
  virtual ~analyticsLink() = default;
  virtual void LogEvent(const std::string& eventName) = 0;
};
