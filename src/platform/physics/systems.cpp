// Every engine gets a 3D and a 2D physics world, in this order.

#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_2d.h"

namespace campus {
namespace {

const bool kRegistered = [] {
  Engine::RegisterSystemType([] { return std::make_unique<PhysicsWorld>(); });
  Engine::RegisterSystemType([] { return std::make_unique<PhysicsWorld2D>(); });
  return true;
}();

}  // namespace
}  // namespace campus
