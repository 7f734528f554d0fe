#pragma once
// The state behind the virtual joystick and the keyboard stand-in: named axes and buttons whose
// "went down" / "went up" flags last one frame.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace campus::detail {

/// Named axes and buttons. A press or release is visible from the moment it is made until the
/// end of the next engine frame that runs after it (made between frames: that frame; made
/// inside a frame: until the end of the following one), then its down/up flag is cleared.
/// Read inside a physics step, the down/up flags follow physics steps instead: a press is seen
/// by the next physics step that runs after it (and by the rest of the step it was made in),
/// however many frames without a physics step pass in between, so no step-driven reader misses it.
class InputTable {
 public:
  float Axis(std::string_view name) const;
  void SetAxis(const std::string& name, float value);

  bool Held(std::string_view name) const;
  bool Down(std::string_view name) const;
  bool Up(std::string_view name) const;

  /// Holds the button; it went down now unless it was already held.
  void Press(const std::string& name);
  /// Lets the button go; it went up now if it was held.
  void Release(const std::string& name);

  /// End of engine frame `frame`: clears the down/up flags that have had their frame.
  void EndFrame(std::int64_t frame);
  void Clear();

 private:
  struct Button {
    bool held = false;
    bool down = false;
    bool up = false;
    std::int64_t downUntil = 0;  // last frame in which `down` reads true
    std::int64_t upUntil = 0;
    std::int64_t downUntilStep = -1;  // last physics step in which `down` reads true
    std::int64_t upUntilStep = -1;
  };
  std::map<std::string, float, std::less<>> axes_;
  std::map<std::string, Button, std::less<>> buttons_;
};

}  // namespace campus::detail
