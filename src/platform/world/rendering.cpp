/*
 * Holds the state that game logic sets on cameras, particle effects and renderers, and answers
 * questions from it. The definitions at the top list fields and operations for the reflection
 * macros, and the methods below add the checks. A wrong size or index is logged with the node's
 * path and changes nothing, so the caller carries on. Particle playback has no per-frame update:
 * isPlaying works it out from the start time and the engine clock when asked.
 */
#include "platform/world/rendering.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace campus {

CAMPUS_DEFINE_TYPE(Camera) {
  CAMPUS_FIELD(fieldOfView);
  CAMPUS_FIELD(nearClipPlane);
  CAMPUS_FIELD(farClipPlane);
  CAMPUS_FIELD(layerCullDistances);
}

CAMPUS_DEFINE_TYPE(Light) {
  CAMPUS_FIELD(color);
  CAMPUS_FIELD(intensity);
}

CAMPUS_DEFINE_TYPE(ParticleEffect) {
  CAMPUS_FIELD(playOnAwake);
  CAMPUS_FIELD(loop);
  CAMPUS_FIELD(duration);
  CAMPUS_OP(Play);
  CAMPUS_OP(Stop);
}

CAMPUS_DEFINE_TYPE(Renderer) {
  CAMPUS_FIELD(materials);
  CAMPUS_OP(SetMaterial);
}

CAMPUS_DEFINE_TYPE(MeshRenderer) {}

CAMPUS_DEFINE_TYPE(SpriteRenderer) {
  CAMPUS_FIELD(sprite);
  CAMPUS_FIELD(color);
}

CAMPUS_DEFINE_TYPE(LineRenderer) {
  CAMPUS_FIELD(positions);
  CAMPUS_OP(SetPositionCount);
}

namespace {
// A component can be without a node, and the error messages below must still have something to
// print.
std::string PathOf(const Component& c) { return c.node() ? c.node()->Path() : std::string("(no node)"); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Camera

bool Camera::SetLayerCullDistances(const std::vector<float>& distances) {
  if (distances.size() != static_cast<std::size_t>(kLayerCount)) {
    Log::Error("Camera " + PathOf(*this) + ": layer cull distances need " + std::to_string(kLayerCount) +
               " values, got " + std::to_string(distances.size()));
    return false;
  }
  layerCullDistances = distances;
  return true;
}

Camera* Camera::main() {
  if (!Engine::HasCurrent()) return nullptr;
  for (SceneNode* n : Engine::Current().FindAllWithTag("MainCamera"))
    for (Camera* c : n->GetComponents<Camera>())
      if (c->enabled()) return c;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// ParticleEffect

void ParticleEffect::Play() {
  ++playCount;
  playing_ = true;
  // Playing again restarts the clock: with a duration of 5, calls at 10 s and 12 s keep a
  // non-looping effect playing until 17 s.
  startedAt_ = Engine::HasCurrent() ? Engine::Current().time.time : 0;
}

void ParticleEffect::Stop() { playing_ = false; }

bool ParticleEffect::isPlaying() const {
  // playing_ stays set after a one-shot has run out; the clock comparison below is what turns the
  // answer false, so the flag alone does not tell whether the effect plays.
  if (!playing_ || !isActiveAndEnabled()) return false;
  if (loop) return true;
  // The comparison is strict: an effect is over at exactly `duration` seconds, and one with
  // duration 0 is over as it starts.
  return Engine::HasCurrent() && Engine::Current().time.time - startedAt_ < duration;
}

void ParticleEffect::Enabled() {
  if (playOnAwake) Play();
}

// Clearing the flag means that enabling again without playOnAwake does not resume the effect.
void ParticleEffect::Disabled() { Stop(); }

// ---------------------------------------------------------------------------------------------
// Renderers

Material* Renderer::material() const { return materials.empty() ? nullptr : materials.front().Get(); }

void Renderer::SetMaterial(Material* m) {
  // Slots after the first keep their materials.
  if (materials.empty()) materials.emplace_back(m);
  else materials.front() = Ref<Material>(m);
}

void LineRenderer::SetPositionCount(int count) {
  if (count < 0) {
    Log::Error("LineRenderer " + PathOf(*this) + ": position count " + std::to_string(count) + " is negative");
    return;
  }
  // Points already in the line keep their positions, and shrinking drops points from the end.
  positions.resize(static_cast<std::size_t>(count), glm::vec3(0.f));
}

void LineRenderer::SetPosition(int index, const glm::vec3& position) {
  if (index < 0 || index >= positionCount()) {
    Log::Error("LineRenderer " + PathOf(*this) + ": no position " + std::to_string(index) + " (the line has " +
               std::to_string(positionCount()) + ")");
    return;
  }
  positions[static_cast<std::size_t>(index)] = position;
}

glm::vec3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) {
    Log::Error("LineRenderer " + PathOf(*this) + ": no position " + std::to_string(index) + " (the line has " +
               std::to_string(positionCount()) + ")");
    return glm::vec3(0.f);
  }
  return positions[static_cast<std::size_t>(index)];
}

}  // namespace campus
