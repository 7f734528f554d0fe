#pragma once
// A keyboard stand-in: keys by name ("E", "Space", "LeftShift", ...) held, went down, went up.
// The terminal front end and scenarios press them; the engine itself has no keyboard.

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/statics.h"
#include "platform/packages/input_table.h"

namespace campus {

/// Class-level key states by name, with the same one-frame down/up flags as VirtualInput.
class KeyboardInput {
 public:
  static bool GetKey(const std::string& key) { return table_->Held(key); }
  static bool GetKeyDown(const std::string& key) { return table_->Down(key); }
  static bool GetKeyUp(const std::string& key) { return table_->Up(key); }

  static void PressKey(const std::string& key) { table_->Press(key); }
  static void ReleaseKey(const std::string& key) { table_->Release(key); }
  static void TapKey(const std::string& key) {
    table_->Press(key);
    table_->Release(key);
  }

  static void EndFrame(std::int64_t frame) { table_->EndFrame(frame); }

 private:
  static inline Static<detail::InputTable> table_{};
};

/// Lets scenes and scenarios press keys by name (`call /Keys KeyboardKeys.Tap "E"`).
class KeyboardKeys : public Component {
  CAMPUS_TYPE(KeyboardKeys, Component)

 public:
  void Press(const std::string& key) { KeyboardInput::PressKey(key); }
  void Release(const std::string& key) { KeyboardInput::ReleaseKey(key); }
  void Tap(const std::string& key) { KeyboardInput::TapKey(key); }
};

}  // namespace campus
