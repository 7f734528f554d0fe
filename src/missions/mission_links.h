#pragma once
// Doors from the mission code to the dialogue controller, which sits in the story layer above
// it. The story layer registers a locator with coreLink<conversationLink>; while none is
// registered, or its controller is absent, the mission code skips the call.

#include <string>

#include "core/services_api.h"
#include "platform/engine/statics.h"

/// The dialogue controller as missions, stages and objective messages use it.
class conversationLink {
 public:
  virtual ~conversationLink() = default;
  /// True from the start of a conversation until its end; stage advances wait on it. Lives
  /// here so a stage can wait on it whether or not a dialogue controller exists; the
  /// controller reads it under its own class name.
  static inline campus::Static<bool> dialouge_runnin{false};
  /// Plays the current conversation from its next line.
  virtual void startDialouges() = 0;
  /// Shows the dialogue box with `message` as its objective text.
  virtual void showObjectiveMessage(const std::string& message) = 0;
};
