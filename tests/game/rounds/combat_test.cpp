/*
 * Plays turrets, pooled projectiles, enemies and an animated machine gun through a live engine and
 * checks their state after stretches of simulated time. The fixture's builders assemble a node
 * detached, set its fields and only then attach it, so whatever a component does on attachment,
 * such as filling a pool or looking up a target, sees the finished setup. Time moves only through
 * Step and RunFor, in ticks of 0.02 s, so moving a node or changing its layer is followed by a
 * tick before sight is asked again. Gravity is zero, which leaves pushes and walking as the
 * sources of motion.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/world/animator.h"
#include "combat_test_support.h"

namespace combat_test {
namespace {

// --- turrets -------------------------------------------------------------------------------------

TEST_F(CombatTest, ATurretTargetsTheNearestEnemyInsideItsSightCircle) {
  Turret* turret = MakeTurret<Turret>({0, 0}, nullptr, 5.f);
  // Distances from the turret are 3.5 for this one, 2.5 for the next (the root of 4 + 2.25) and 6
  // for the last. The farther enemy is created first, so picking simply the first known target
  // would fail.
  SceneNode* far = Enemy({3.5f, 0});
  SceneNode* near = Enemy({-2, 1.5f});
  SceneNode* outside = Enemy({6, 0});
  Step();
  EXPECT_FLOAT_EQ(turret->GetComponent<CircleCollider2D>()->radius, 5.f);
  ASSERT_EQ(turret->targets.size(), 2u);
  turret->GetTarget();
  EXPECT_EQ(turret->currentTarget.Get(), near);

  // The nearer one walks out of sight: the turret lets it go (it is no target any more) and the
  // other becomes the target; the outsider never counts.
  near->SetPosition({-7, 0, 0});
  // At 7 units, with a collider radius of 0.3, the enemy's edge is 6.7 away and clear of the
  // circle of 5. The tick is needed for the turret to notice.
  Step();
  EXPECT_TRUE(turret->TargetDestroyed());
  turret->GetTarget();
  EXPECT_EQ(turret->currentTarget.Get(), far);
  EXPECT_FALSE(std::any_of(turret->targets.begin(), turret->targets.end(),
                           [&](auto& t) { return t.Get() == outside || t.Get() == near; }));

  // An enemy destroyed in sight is dropped.
  engine.DestroyImmediate(far);
  // No tick runs between the destruction and this call, so GetTarget itself has to cope with an
  // entry whose node is already gone.
  turret->GetTarget();
  EXPECT_EQ(turret->currentTarget.Get(), nullptr);
  EXPECT_TRUE(turret->TargetDestroyed());
}

// The ray must meet three conditions at once: right direction, right layer, within sight. Each is
// broken on its own while the others hold, and the layer is restored before the distance is tried.
TEST_F(CombatTest, AClearPathNeedsAnEnemyOnTheEnemyLayerAlongTheRay) {
  Turret* turret = MakeTurret<Turret>({0, 0}, nullptr, 5.f);
  SceneNode* ahead = Enemy({3, 0});
  Step();
  EXPECT_TRUE(turret->ClearPathToEnemy({1, 0}));
  EXPECT_EQ(turret->currentTarget.Get(), ahead);
  EXPECT_FALSE(turret->ClearPathToEnemy({0, 1}));
  ahead->layer = 0;  // no longer on the "Enemy" layer
  Step();
  EXPECT_FALSE(turret->ClearPathToEnemy({1, 0}));
  // Index 6 is where the fixture puts "Enemy" in engine.layerNames; FillEnemy uses the same
  // number.
  ahead->layer = 6;
  // The collider's near edge lies at 5.5 − 0.3 = 5.2, so even its rim is out of reach of a ray of
  // length 5.
  ahead->SetPosition({5.5f, 0, 0});  // beyond the sight radius
  Step();
  EXPECT_FALSE(turret->ClearPathToEnemy({1, 0}));
}

TEST_F(CombatTest, ATurretTurnsTowardsItsTargetAtItsTurnSpeed) {
  Turret* turret = MakeTurret<Turret>({0, 0}, nullptr, 5.f);
  turret->TurnSpeed = 5;
  // The target is set by hand, leaving target selection out of the test. Straight up from the
  // origin means a heading of 90 degrees.
  turret->currentTarget = Ref<NodeTransform>(Enemy({0, 3}));
  Step();
  // One frame of 0.02 s at turn speed 5: a tenth of the way from 0 to 90 degrees.
  turret->RotateTowardsTarget();
  EXPECT_NEAR(turret->node()->eulerAngles().z, 9.f, 0.05f);
  // Each call covers a tenth of what is left (9, then 17.1 degrees, and so on), so the turret
  // closes in without overshooting. No tick runs in the loop; every call uses the same 0.02 s
  // frame.
  for (int i = 0; i < 200; ++i) turret->RotateTowardsTarget();
  EXPECT_NEAR(turret->node()->eulerAngles().z, 90.f, 0.05f);
}

// --- projectiles and the pool ---------------------------------------------------------------------

TEST_F(CombatTest, AProjectileExpiresAfterItsLifetimeAndGoesBackToThePool) {
  SceneNode* bullet = BulletTemplate(0.5f);
  DamageTurret* turret = MakeTurret<DamageTurret>({0, 0}, bullet);
  // The pool is filled by the time MakeTurret returns, before a shot is asked for.
  ASSERT_EQ(turret->pooledBullets.size(), 20u);
  for (auto& b : turret->pooledBullets) {
    EXPECT_FALSE(b->activeSelf());
    EXPECT_EQ(b->parent(), turret->node());
    EXPECT_EQ(b->GetComponent<Projectile>()->damageAmount, 2);  // the turret's ProjectileDamage
    EXPECT_EQ(b->GetComponent<Projectile>()->owner.Get(), turret);
  }
  // Shots are taken from the front of the pool and returned projectiles go to the back, so this is
  // the one the next Fire uses.
  SceneNode* first = turret->pooledBullets.front().Get();
  turret->Fire();
  EXPECT_EQ(turret->pooledBullets.size(), 19u);
  EXPECT_TRUE(first->activeInHierarchy());
  // In flight the projectile is a root node, so it no longer hangs on the turret's transform.
  EXPECT_EQ(first->parent(), nullptr);
  // Child 0 is the muzzle because MakeTurret creates it before the pooled projectiles become
  // children too. Creating it later would break this lookup.
  EXPECT_EQ(first->position(), turret->node()->GetChild(0)->position());

  RunFor(0.25);
  EXPECT_GT(first->position().x, 0.5f);  // pushed along the turret's right axis
  EXPECT_NEAR(first->position().y, 0.f, 1e-4f);
  EXPECT_TRUE(first->activeSelf());
  // Together with the 0.25 s above this makes 0.55 s, just past the lifetime of 0.5 s.
  RunFor(0.3);
  EXPECT_FALSE(first->activeSelf());
  EXPECT_EQ(first->parent(), turret->node());
  ASSERT_EQ(turret->pooledBullets.size(), 20u);
  EXPECT_EQ(turret->pooledBullets.back().Get(), first);

  // Fired again, the same projectile flies from a standstill, not with its old speed.
  for (int i = 0; i < 19; ++i) turret->GetBullet();
  // The loop above took out the nineteen projectiles queued ahead of it, so this shot has to reuse
  // the same node.
  turret->Fire();
  EXPECT_TRUE(first->activeSelf());
  EXPECT_EQ(first->GetComponent<Projectile>()->currentTimeAlive, 0.f);
  // Read before any tick, so the new push has not become velocity yet; anything but zero would be
  // left over from the first flight.
  EXPECT_EQ(first->GetComponent<Rigidbody2D>()->velocity, glm::vec2(0.f));
}

TEST_F(CombatTest, TheTwentyFirstShotMakesANewProjectileThatJoinsThePool) {
  DamageTurret* turret = MakeTurret<DamageTurret>({0, 0}, BulletTemplate(0.5f));
  for (int i = 0; i < 20; ++i) turret->Fire();
  EXPECT_TRUE(turret->pooledBullets.empty());
  turret->Fire();
  // CountNamed counts only nodes active in the hierarchy, so this is the number in flight. The
  // template is left out twice over: its name has no "(Clone)" and its holder is switched off.
  EXPECT_EQ(CountNamed("Bullet(Clone)"), 21);
  RunFor(0.6);
  // The extra projectile stays, so the pool keeps its larger size instead of shrinking back to 20.
  EXPECT_EQ(turret->pooledBullets.size(), 21u);
  EXPECT_EQ(CountNamed("Bullet(Clone)"), 0);  // all idle again
}

TEST_F(CombatTest, AProjectileWhoseTurretIsGoneIsDestroyedWhenItReturns) {
  DamageTurret* turret = MakeTurret<DamageTurret>({0, 0}, BulletTemplate(0.5f));
  turret->Fire();
  // Fire has just made the projectile a root, which puts it last in the list. The Ref turns false
  // once the node is destroyed, so it can be tested after the flight.
  Ref<SceneNode> flying = Ref<SceneNode>(engine.roots().back().get());
  ASSERT_EQ(flying->name, "Bullet(Clone)");
  // The idle projectiles are children and go with the turret; the flying one has no parent and
  // survives until its lifetime runs out.
  engine.DestroyImmediate(turret->node());
  RunFor(0.6);
  EXPECT_FALSE(flying);

  // The same for a turret that is only switched off.
  DamageTurret* other = MakeTurret<DamageTurret>({0, 0}, BulletTemplate(0.5f));
  other->Fire();
  Ref<SceneNode> second = Ref<SceneNode>(engine.roots().back().get());
  other->node()->SetActive(false);
  RunFor(0.6);
  EXPECT_FALSE(second);
}

TEST_F(CombatTest, WithoutPoolingEveryShotIsANewOwnerlessProjectile) {
  SceneNode* bullet = BulletTemplate(0.3f);
  // Built by hand because pooling must be off before the node is attached, and MakeTurret attaches
  // it before returning.
  std::unique_ptr<SceneNode> n = engine.CreateDetached("Turret");
  auto* t = n->AddComponent<DamageTurret>();
  t->PoolProjectiles = false;
  t->BulletTemplate = Ref<SceneNode>(bullet);
  DamageTurret* turret = engine.Attach(std::move(n))->GetComponent<DamageTurret>();
  EXPECT_TRUE(turret->pooledBullets.empty());
  turret->Fire();
  turret->Fire();
  EXPECT_EQ(CountNamed("Bullet(Clone)"), 2);
  RunFor(0.4);
  EXPECT_EQ(CountNamed("Bullet(Clone)"), 0);
  EXPECT_TRUE(turret->pooledBullets.empty());
}

TEST_F(CombatTest, AProjectileHittingAnEnemyDamagesItShowsItsImpactAndReturns) {
  SceneNode* bullet = BulletTemplate(2.f);
  SceneNode* spark = Template("Spark");
  bullet->GetComponent<StandardGunProjectile>()->AnimationOnImpactTemplates = {Ref<SceneNode>(spark)};
  DamageTurret* turret = MakeTurret<DamageTurret>({0, 0}, bullet, 10.f);
  SceneNode* enemy = Enemy({3, 0}, 10);
  Step();
  turret->Fire();
  // One second is half the bullet's lifetime, so the full pool below comes from the hit and not
  // from expiry. The health of 8 is 10 less the turret's damage of 2.
  RunFor(1.0);
  EXPECT_EQ(enemy->GetComponent<EnemyHealth>()->_currentHealth, 8);
  EXPECT_EQ(turret->pooledBullets.size(), 20u);
  EXPECT_EQ(CountNamed("Spark(Clone)"), 1);
}

// --- enemies -------------------------------------------------------------------------------------

TEST_F(CombatTest, AnEnemysDeathDropsCollectiblesWithinTheBounds) {
  SceneNode* coin = Template("Coin");
  SceneNode* gem = Template("Gem");
  SceneNode* dead = Template("Corpse");
  std::multiset<int> counts;
  std::set<std::string> kinds;
  // Sixty deaths give the random choice room to produce each count from 1 to 3 and both kinds of
  // collectible.
  for (int i = 0; i < 60; ++i) {
    SceneNode* enemy = Enemy({10, -4});
    EnemyHealth* health = enemy->GetComponent<EnemyHealth>();
    health->CollectiblesTemplates = {Ref<SceneNode>(coin), Ref<SceneNode>(gem)};
    health->MinCollectiblesDropped = 1;
    health->MaxCollectiblesDropped = 3;
    health->OnDeadSprites = {Ref<SceneNode>(dead)};
    health->OnHit(4);
    EXPECT_EQ(health->_currentHealth, 6);
    // Taken just before the fatal hit. New roots are appended, and the dying enemy keeps its own
    // place until the next tick, so everything from this index on was dropped by this death.
    const std::size_t before = engine.roots().size();
    health->OnHit(6);
    health->OnDead();  // a second death before the node is gone changes nothing
    int dropped = 0;
    for (std::size_t r = before; r < engine.roots().size(); ++r) {
      const SceneNode& n = *engine.roots()[r];
      if (n.name == "Corpse(Clone)") {
        EXPECT_EQ(n.position(), glm::vec3(10, -4, 0));
        continue;
      }
      ++dropped;
      kinds.insert(n.name);
      EXPECT_LE(std::abs(n.position().x - 10.f), 0.5f);
      EXPECT_LE(std::abs(n.position().y + 4.f), 0.5f);
      EXPECT_EQ(n.position().z, 0.f);
    }
    counts.insert(dropped);
    // The node is removed during the tick, not inside OnHit, which is why OnDead could be called
    // on it a second time.
    Step();
    EXPECT_EQ(CountNamed("Grunt"), 0);
  }
  // A multiset is sorted, so its first and last elements are the smallest and largest drop. Both
  // bounds are inclusive.
  EXPECT_EQ(*counts.begin(), 1);
  EXPECT_EQ(*counts.rbegin(), 3);
  EXPECT_GT(counts.count(2), 0u);
  EXPECT_EQ(kinds, (std::set<std::string>{"Coin(Clone)", "Gem(Clone)"}));
  // One corpse per enemy, although OnDead ran twice for each.
  EXPECT_EQ(CountNamed("Corpse(Clone)"), 60);
}

// Puts a walker four units to the right of a bare node tagged "Turret". That node must exist
// before the walker is attached, since the walker already holds it as its target when the test
// body starts.
class EnemyAITest : public CombatTest {
 protected:
  void SetUp() override {
    turret = engine.CreateNode("Base");
    turret->tag = "Turret";
    std::unique_ptr<SceneNode> n = engine.CreateDetached("Walker");
    ai = n->AddComponent<EnemyAI>();
    ai->MoveSpeed = 2;
    ai->AttackDistance = 0.5f;
    n->SetPosition({4, 0, 0});
    walker = engine.Attach(std::move(n));
  }
  SceneNode* turret = nullptr;
  SceneNode* walker = nullptr;
  EnemyAI* ai = nullptr;
};

TEST_F(EnemyAITest, AnEnemyWaitsForItsSpawnToEndThenWalksAtTheTurretAndAttacksInRange) {
  EXPECT_EQ(ai->_currentTarget.Get(), turret);
  // Half a second at speed 2 would be a whole unit, yet the walker must not move before
  // SpawnComplete.
  RunFor(0.5);
  EXPECT_EQ(walker->position(), glm::vec3(4, 0, 0));
  ai->SpawnComplete();
  RunFor(1.0);
  EXPECT_NEAR(walker->position().x, 2.f, 0.05f);
  EXPECT_NEAR(walker->eulerAngles().z, 180.f, 0.01f);  // facing the turret
  EXPECT_FALSE(ai->attacking());
  // From x = 2 the walker needs 0.75 s to reach the attack distance of 0.5; it then stays there
  // instead of walking on to 0.
  RunFor(1.0);
  EXPECT_TRUE(ai->attacking());
  EXPECT_NEAR(walker->position().x, 0.5f, 0.05f);
}

TEST_F(EnemyAITest, AnEnemyExactlyAtTheAttackDistanceAttacks) {
  // 0.5 is exact in binary floating point, so the distance equals AttackDistance without rounding
  // and the test pins the comparison as inclusive.
  walker->SetPosition({0.f, -0.5f, 0});
  ai->SpawnComplete();
  Step();
  EXPECT_TRUE(ai->attacking());
  EXPECT_EQ(walker->position(), glm::vec3(0.f, -0.5f, 0));
}

TEST_F(EnemyAITest, TheSpawnAnimationOfAChildLetsTheParentMove) {
  SceneNode* body = walker->CreateChild("Body");
  // The hook sits on the child while EnemyAI sits on its parent, so the call has to reach up the
  // hierarchy.
  auto* hook = body->AddComponent<EnableParentMovement>();
  EXPECT_FALSE(ai->canMove);
  hook->EnableMovement();
  EXPECT_TRUE(ai->canMove);
}

// --- a machine gun fighting, driven by its animation -------------------------------------------

TEST_F(CombatTest, AMachineGunShootsAnEnemyInSightDeadThroughItsFiringAnimation) {
  auto* gun = engine.assets.Add<AnimatorController>("gun");
  gun->parameters = {{"firing", AnimatorController::ParamType::Bool}};
  AnimatorController::State idle("idle", 1.f, true);
  idle.transitions = {{"shoot", "firing", true}};
  AnimatorController::State shoot("shoot", 0.5f, true);
  // The event at time 0 calls Fire by name, so each pass of the looping clip opens with a shot.
  shoot.events = {{0.f, "Fire"}};
  shoot.transitions = {{"idle", "firing", false}};
  gun->layers = {{{idle, shoot}}};

  SceneNode* bullet = BulletTemplate(1.f);
  std::unique_ptr<SceneNode> n = engine.CreateDetached("Gun");
  n->tag = "Turret";
  n->AddComponent<CircleCollider2D>()->isTrigger = true;
  n->AddComponent<AnimatorHandle>()->controller = Ref<AnimatorController>(gun);
  auto* mg = n->AddComponent<MachineGun>();
  mg->ShootSpeed = 2;  // two plays of the half-second clip a second: four shots a second
  mg->TurnSpeed = 20;
  mg->ProjectileLauchSpeed = 400;
  mg->ProjectileDamage = 1;
  mg->BulletTemplate = Ref<SceneNode>(bullet);
  n->CreateChild("Muzzle")->SetLocalPosition({0.4f, 0, 0});
  MachineGun* machineGun = engine.Attach(std::move(n))->GetComponent<MachineGun>();
  EXPECT_EQ(machineGun->GetComponent<AnimatorHandle>()->speed, 2.f);

  RunFor(1.0);
  EXPECT_EQ(machineGun->pooledBullets.size(), 20u);  // nothing in sight, nothing fired

  // Six health at one damage a hit takes six hits, about 1.5 s of fire at four shots a second. The
  // 4 s below also cover the quarter turn and the flight.
  SceneNode* enemy = Enemy({0, 3}, 6);
  Ref<SceneNode> alive(enemy);
  RunFor(4.0);
  EXPECT_FALSE(alive);
  // The fixture clears the log on construction, so the entry stems from this fight.
  EXPECT_TRUE(Log::Contains("Dead"));
  EXPECT_NEAR(machineGun->node()->eulerAngles().z, 90.f, 1.f);
  // Once the room is empty the gun stops; every projectile comes home.
  RunFor(1.5);
  // The 1.5 s above outlast the bullets' lifetime of 1 s, so shots that missed are back as well.
  EXPECT_FALSE(machineGun->GetComponent<AnimatorHandle>()->GetBool("firing"));
  EXPECT_EQ(machineGun->pooledBullets.size(), 20u);
}

}  // namespace
}  // namespace combat_test
