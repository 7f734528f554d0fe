// Small scenes for the physics tests: trigger volumes, walkers (kinematic capsules, as the
// characters are), and a component that writes down every trigger event its node receives.

#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics/physics_2d.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_2d.h"

namespace campus::physics_test {

/// Every trigger event received by a recorder, as "Receiver:Phase:Other".
std::vector<std::string>& Events();

/// Writes down the trigger events (3D and 2D) of its node, naming the other collider's node.
class EventRecorder : public Component {
  CAMPUS_TYPE(EventRecorder, Component)

 public:
  void TriggerEntered(Collider& other) override { Note("Entered", other); }
  void TriggerStayed(Collider& other) override { Note("Stayed", other); }
  void TriggerExited(Collider& other) override { Note("Exited", other); }
  void TriggerEntered2D(Collider2D& other) override { Note("Entered2D", other); }
  void TriggerExited2D(Collider2D& other) override { Note("Exited2D", other); }

  std::vector<Component*> others;  // the colliders named by the events, in order

 private:
  void Note(const char* phase, Component& other) {
    others.push_back(&other);
    Events().push_back(node()->name + ":" + phase + ":" + other.node()->name);
  }
};

/// Base fixture: one engine, one physics step per Step().
class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override { Events().clear(); }

  /// One frame of exactly one fixed step.
  void Step(int steps = 1) {
    for (int i = 0; i < steps; ++i) engine.Tick(engine.time.fixedDeltaTime);
  }
  /// The events since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(Events());
    return out;
  }

  SceneNode* TriggerBox(const std::string& name, const glm::vec3& at, const glm::vec3& size = glm::vec3(4.f)) {
    SceneNode* n = engine.CreateNode(name);
    n->SetPosition(at);
    auto* box = n->AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = true;
    n->AddComponent<EventRecorder>();
    return n;
  }

  /// A character as the packages build it: a kinematic body with a capsule.
  SceneNode* Walker(const std::string& name, const glm::vec3& at) {
    SceneNode* n = engine.CreateNode(name);
    n->SetPosition(at);
    n->AddComponent<Rigidbody>()->isKinematic = true;
    n->AddComponent<CapsuleCollider>();
    n->AddComponent<EventRecorder>();
    return n;
  }

  PhysicsWorld& world() { return *engine.GetSystem<PhysicsWorld>(); }
  PhysicsWorld2D& world2D() { return *engine.GetSystem<PhysicsWorld2D>(); }

  Engine engine;
};

}  // namespace campus::physics_test
