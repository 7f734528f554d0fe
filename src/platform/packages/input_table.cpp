#include "platform/packages/input_table.h"

#include "platform/engine/engine.h"

namespace campus::detail {

namespace {
/// Flags made now live until the end of the next frame that runs: between frames the engine's
/// frame counter names the frame just finished, inside a frame the running one.
std::int64_t FlagLastFrame() { return Engine::HasCurrent() ? Engine::Current().time.frameCount + 1 : 1; }
/// Flags made now live until the end of the next physics step: between steps the counter names
/// the step just finished, inside a step the running one.
std::int64_t FlagLastStep() { return Engine::HasCurrent() ? Engine::Current().time.fixedStepCount + 1 : 1; }
/// The physics step being run, or -1 outside a step (readers then follow frames).
std::int64_t RunningStep() {
  if (!Engine::HasCurrent()) return -1;
  const auto& t = Engine::Current().time;
  return t.inFixedStep ? t.fixedStepCount : -1;
}
}  // namespace

float InputTable::Axis(std::string_view name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.f : it->second;
}

void InputTable::SetAxis(const std::string& name, float value) { axes_[name] = value; }

bool InputTable::Held(std::string_view name) const {
  auto it = buttons_.find(name);
  return it != buttons_.end() && it->second.held;
}

bool InputTable::Down(std::string_view name) const {
  auto it = buttons_.find(name);
  if (it == buttons_.end()) return false;
  const std::int64_t step = RunningStep();
  return step >= 0 ? step <= it->second.downUntilStep : it->second.down;
}

bool InputTable::Up(std::string_view name) const {
  auto it = buttons_.find(name);
  if (it == buttons_.end()) return false;
  const std::int64_t step = RunningStep();
  return step >= 0 ? step <= it->second.upUntilStep : it->second.up;
}

void InputTable::Press(const std::string& name) {
  Button& b = buttons_[name];
  if (b.held) return;
  b.held = true;
  b.down = true;
  b.downUntil = FlagLastFrame();
  b.downUntilStep = FlagLastStep();
}

void InputTable::Release(const std::string& name) {
  auto it = buttons_.find(name);
  if (it == buttons_.end() || !it->second.held) return;
  Button& b = it->second;
  b.held = false;
  b.up = true;
  b.upUntil = FlagLastFrame();
  b.upUntilStep = FlagLastStep();
}

void InputTable::EndFrame(std::int64_t frame) {
  for (auto& [_, b] : buttons_) {
    if (b.down && b.downUntil <= frame) b.down = false;
    if (b.up && b.upUntil <= frame) b.up = false;
  }
}

void InputTable::Clear() {
  axes_.clear();
  buttons_.clear();
}

}  // namespace campus::detail
