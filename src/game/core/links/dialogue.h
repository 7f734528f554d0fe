#pragma once
// The dialogue controller (dialouges_script), as missions, stages, objective messages, the core
// and the AI greeting use it.

#include <string>

#include "game/core/links/link.h"
#include "platform/engine/statics.h"

namespace campus {
class SceneNode;
}

/// What the core and the AI greeting ask of the dialogue controller.
class dialogueLink {
 public:
  virtual ~dialogueLink() = default;
  /// Runs the start-up step again for the current mission.
  virtual void initialize_for_next_level() = 0;
  /// The small-talk buttons and label of the dialogue box, and the player it talks for (or
  /// nullptr when the box has none).
  virtual campus::SceneNode* TalkButton() = 0;
  virtual campus::SceneNode* SkipButton() = 0;
  virtual campus::SceneNode* TalkLabel() = 0;
  virtual campus::SceneNode* PlayerNode() = 0;
  /// The seat's sit/stand button (its first child carries the label), or nullptr.
  virtual campus::SceneNode* SitButton() { return nullptr; }
};

/// The conversation side: playing a mission's lines and objective messages.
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
