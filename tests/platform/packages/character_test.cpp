// Health, the death path, damage and death hooks, melee reach, blocking, respawn and ragdolls.

#include <string>
#include <vector>

#include "package_test_support.h"
#include "platform/packages/character.h"

namespace pkgtest {
/// Stands in for the game's faction component, reached by type name from the death path.
class factionScript : public campus::Component {
  CAMPUS_TYPE(factionScript, campus::Component)

 public:
  int diedCalls = 0;
  // Starts as true, so the check for false passes only if died() ran on a node already hidden.
  bool nodeActiveWhenDied = true;
  double diedAt = -1;
  void died() {
    ++diedCalls;
    nodeActiveWhenDied = node()->activeSelf();
    diedAt = campus::EngineTime().time;
  }
};
}  // namespace pkgtest

// The registered name has no namespace, as the death path looks the component up by that name.
// CAMPUS_OP lets died be called by name too.
CAMPUS_DEFINE_TYPE_AS(pkgtest::factionScript, factionScript) {
  CAMPUS_FIELD(diedCalls);
  CAMPUS_OP(died);
}

namespace pkgtest {
namespace {

using campus::CharacterBase;
using campus::SceneNode;
using campus::ThirdPersonController;

class CharacterTest : public PackageTest {
 protected:
  CharacterBase* MakeCharacter(const std::string& name, glm::vec3 pos = {0, 0, 0}) {
    SceneNode* n = engine.CreateNode(name);
    n->SetPosition(pos);
    return n->AddComponent<CharacterBase>();
  }
  // No rotation is set, so the player faces +z; the reach and blocking tests put "in front" at
  // positive z and "behind" at negative z.
  ThirdPersonController* MakePlayer(glm::vec3 pos = {0, 0, 0}) {
    SceneNode* n = engine.CreateNode("Player");
    n->tag = "Player";
    n->SetPosition(pos);
    return n->AddComponent<ThirdPersonController>();
  }
};

TEST_F(CharacterTest, DeathPathHidesTheNodeFourSecondsLaterAndReportsOnce) {
  CharacterBase* c = MakeCharacter("Bully");
  auto* faction = c->node()->AddComponent<factionScript>();
  int onDead = 0;
  c->onDead.AddListener([&] { ++onDead; });
  Frames(1);
  const double diedAt = engine.time.time;

  c->ChangeHealth(-150);
  EXPECT_TRUE(c->dead());
  EXPECT_EQ(onDead, 1);
  EXPECT_TRUE(engine.IsInvoking(*c, "hideIt"));

  // 3.95 s and then 0.1 s more bracket the limit: still visible before 4 s, hidden by 4.05 s.
  Seconds(3.95);
  EXPECT_TRUE(c->node()->activeSelf()) << "hidden before 4 s";
  EXPECT_EQ(faction->diedCalls, 0);
  Seconds(0.1);
  EXPECT_FALSE(c->node()->activeSelf());
  EXPECT_EQ(faction->diedCalls, 1);
  EXPECT_FALSE(faction->nodeActiveWhenDied) << "the node is hidden before died() is called";
  // The delayed call can only fire on a frame, so the measured delay may miss 4 s by about one
  // frame.
  EXPECT_NEAR(faction->diedAt - diedAt, 4.0, 1.5 * kFrame);

  // Health set to zero again, more damage, more time: still one death.
  c->currentHealth = 0;
  c->ChangeHealth(-10);
  c->TakeDamage(10, nullptr);
  // Longer than another four-second delay, so a second death started by the calls above would show
  // in the counts.
  Seconds(10);
  EXPECT_EQ(faction->diedCalls, 1);
  EXPECT_EQ(onDead, 1);
}

TEST_F(CharacterTest, HealthWrittenDirectlyTakesTheDeathPath) {
  CharacterBase* c = MakeCharacter("Guard");
  c->currentHealth = 0;  // as a scenario `set` would
  // A plain field write runs no code; the zero is noticed during the next frame, which starts the
  // four-second delay.
  Frames(1);
  EXPECT_TRUE(c->isDead);
  Seconds(4.1);
  EXPECT_FALSE(c->node()->activeSelf());
}

TEST_F(CharacterTest, DeathWithoutFactionComponentOnlyHides) {
  CharacterBase* c = MakeCharacter("Nobody");
  const std::size_t logBefore = campus::Log::Size();
  c->Kill();
  Seconds(4.1);
  EXPECT_FALSE(c->node()->activeSelf());
  // Only entries added since logBefore count. A missing faction component must not be logged as an
  // error.
  for (std::size_t i = logBefore; i < campus::Log::Size(); ++i)
    EXPECT_NE(campus::Log::Entries()[i].level, campus::LogLevel::Error) << campus::Log::Entries()[i].message;
}

TEST_F(CharacterTest, ChangeHealthTable) {
  struct Case {
    float start;
    int change;
    float expected;
    bool dead;
  };
  // Health is capped above but not below: 60 + 50 gives 100, while 10 - 25 gives -15. Death
  // depends on the fractional value reaching zero, so 37.6 - 37 = 0.6 is alive.
  const Case cases[] = {
      {100, -30, 70, false}, {100, 50, 100, false},  // capped at maxHealth
      {60, 50, 100, false},  {37.6f, -37, 0.6f, false},  // a fractional health stays just above zero
      {10, -10, 0, true},    {10, -25, -15, true},
  };
  for (const Case& k : cases) {
    CharacterBase* c = MakeCharacter("C");
    c->currentHealth = k.start;
    c->ChangeHealth(k.change);
    EXPECT_NEAR(c->currentHealth, k.expected, 1e-4) << k.start << " " << k.change;
    EXPECT_EQ(c->dead(), k.dead) << k.start << " " << k.change;
  }
}

TEST_F(CharacterTest, DamageHooksRunForEveryDamageAfterThePackage) {
  struct Call {
    std::string who;
    int amount;
    float healthSeen;
  };
  std::vector<Call> calls;
  // Hooks are registered on the class and see all characters, hence the name in each record. This
  // one refers to a local vector, so it must be removed before another test deals damage.
  campus::HookId id = CharacterBase::AddDamageHook([&](CharacterBase& c, int amount) {
    calls.push_back({c.node()->name, amount, c.currentHealth});
  });
  OnTearDown([id] { CharacterBase::RemoveDamageHook(id); });

  CharacterBase* a = MakeCharacter("A");
  CharacterBase* b = MakeCharacter("B");
  int received = 0;
  a->onReceiveDamage.AddListener([&] { ++received; });
  a->TakeDamage(10, b->node());
  b->ChangeHealth(-25);
  a->ChangeHealth(+5);    // healing is no damage
  a->TakeDamage(0, nullptr);  // nothing taken
  b->ChangeHealth(-200);  // lethal: still a damage
  b->ChangeHealth(-1);    // dead: ignored

  // Six calls, three records. Both TakeDamage and a negative ChangeHealth reach the hook; healing,
  // zero damage and damage to the dead do not.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].who, "A");
  EXPECT_EQ(calls[0].amount, 10);
  EXPECT_FLOAT_EQ(calls[0].healthSeen, 90) << "the hook sees the health after the damage";
  EXPECT_EQ(calls[1].who, "B");
  EXPECT_EQ(calls[1].amount, 25);
  // The amount is reported in full, though b had only 75 health left after the first 25.
  EXPECT_EQ(calls[2].amount, 200);
  EXPECT_EQ(received, 1);
  EXPECT_EQ(a->lastAttacker.Get(), b->node());
}

TEST_F(CharacterTest, DeathHooksRunOnceAfterTheDeathEvent) {
  std::vector<std::string> order;
  campus::HookId id = CharacterBase::AddDeathHook([&](CharacterBase& c) {
    order.push_back("hook:" + c.node()->name + (c.dead() ? ":dead" : ":alive"));
  });
  OnTearDown([id] { CharacterBase::RemoveDeathHook(id); });
  CharacterBase* c = MakeCharacter("Victim");
  c->onDead.AddListener([&] { order.push_back("onDead"); });
  // 100 - 99 leaves 1, so nothing fires yet. The next point brings death, and the one after that
  // is ignored.
  c->ChangeHealth(-99);
  EXPECT_TRUE(order.empty());
  c->ChangeHealth(-1);
  c->ChangeHealth(-1);
  EXPECT_EQ(order, (std::vector<std::string>{"onDead", "hook:Victim:dead"}));
}

// Delivery works through the hooks present when it began. A's death calls both, although the first
// removes the second; B's death calls only the first. That gives 2 and 1.
TEST_F(CharacterTest, HookRemovedDuringDeliveryStillGetsThatDelivery) {
  int first = 0, second = 0;
  // Declared before the first hook, which captures it by reference because the id is assigned only
  // later.
  campus::HookId secondId = 0;
  campus::HookId firstId = CharacterBase::AddDeathHook([&](CharacterBase&) {
    ++first;
    CharacterBase::RemoveDeathHook(secondId);
  });
  secondId = CharacterBase::AddDeathHook([&](CharacterBase&) { ++second; });
  // Ids are copied, as the locals are gone by teardown. The second id has been removed before;
  // removing it again must do no harm.
  OnTearDown([=] {
    CharacterBase::RemoveDeathHook(firstId);
    CharacterBase::RemoveDeathHook(secondId);
  });
  MakeCharacter("A")->Kill();
  MakeCharacter("B")->Kill();
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 1);
}

struct ReachCase {
  const char* what;
  glm::vec3 enemyAt;
  bool armed;
  int expectedDamage;  // 0: not hit
};

class WeakAttackReach : public CharacterTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(WeakAttackReach, HurtsCharactersInReachInFront) {
  const ReachCase& k = GetParam();
  ThirdPersonController* player = MakePlayer();
  auto* melee = player->node()->AddComponent<campus::MeleeManager>();
  SceneNode* weaponNode = player->node()->CreateChild("Sword");
  auto* weapon = weaponNode->AddComponent<campus::MeleeWeapon>();
  weapon->damageValue = 18;
  weapon->range = 2.f;
  weapon->staminaCost = 15;
  // Being armed means an active weapon node: with the node off, the sword's damage, range and cost
  // are ignored and the bare-hand values apply.
  weaponNode->SetActive(k.armed);
  CharacterBase* enemy = MakeCharacter("Enemy", k.enemyAt);

  ASSERT_TRUE(player->CanAttack());
  player->WeakAttack();
  EXPECT_FLOAT_EQ(enemy->currentHealth, 100.f - static_cast<float>(k.expectedDamage)) << k.what;
  EXPECT_EQ(player->attackCount, 1);
  // Stamina is spent on a miss too: 200 - 15 = 185 when armed, whether or not the enemy was hit.
  EXPECT_FLOAT_EQ(player->stamina, 200.f - (k.armed ? 15.f : static_cast<float>(melee->defaultStaminaCost)));
  if (k.expectedDamage > 0) {
    EXPECT_EQ(enemy->lastAttacker.Get(), player->node());
  }
}

// With range 2, the blade reaches 1.8 but not 2.5. The diagonal enemy is about 1.12 away and 27
// degrees off +z, inside the cone; the one to the side is at 90 degrees. Bare hands hit at 1 but
// miss at 1.8.
INSTANTIATE_TEST_SUITE_P(Cases, WeakAttackReach,
                         ::testing::Values(ReachCase{"armed, in front", {0, 0, 1.8f}, true, 18},
                                           ReachCase{"armed, beyond the blade", {0, 0, 2.5f}, true, 0},
                                           ReachCase{"armed, behind", {0, 0, -1.f}, true, 0},
                                           ReachCase{"armed, to the side", {1.5f, 0, 0}, true, 0},
                                           ReachCase{"armed, diagonal inside the cone", {0.5f, 0, 1.f}, true, 18},
                                           ReachCase{"bare hands, close", {0, 0, 1.f}, false, 5},
                                           ReachCase{"bare hands, weapon's reach", {0, 0, 1.8f}, false, 0}));

TEST_F(CharacterTest, AttacksWaitForRecoveryAndStamina) {
  ThirdPersonController* player = MakePlayer();
  CharacterBase* enemy = MakeCharacter("Enemy", {0, 0, 1});
  // WeakAttack does its own readiness check, so a call made too early does no damage. With no
  // MeleeManager on the player, a hit takes 5.
  player->WeakAttack();
  player->WeakAttack();  // still recovering
  EXPECT_FLOAT_EQ(enemy->currentHealth, 95);
  Seconds(player->attackRecovery + 0.05);
  player->WeakAttack();
  EXPECT_FLOAT_EQ(enemy->currentHealth, 90);
  Seconds(player->attackRecovery + 0.05);
  player->stamina = 0;
  EXPECT_FALSE(player->CanAttack());
  player->WeakAttack();
  EXPECT_FLOAT_EQ(enemy->currentHealth, 90);
}

TEST_F(CharacterTest, AttackSkipsTagsTheManagerDoesNotHit) {
  ThirdPersonController* player = MakePlayer();
  // Only characters with a listed tag are hurt. Both stand about one unit in front, so reach
  // cannot explain why only one loses health.
  player->node()->AddComponent<campus::MeleeManager>()->hitDamageTags = {"Enemy"};
  CharacterBase* enemy = MakeCharacter("E", {0, 0, 1});
  enemy->node()->tag = "Enemy";
  CharacterBase* friendly = MakeCharacter("F", {0.2f, 0, 1});
  friendly->node()->tag = "Friend";
  player->WeakAttack();
  EXPECT_FLOAT_EQ(enemy->currentHealth, 95);
  EXPECT_FLOAT_EQ(friendly->currentHealth, 100);
}

TEST_F(CharacterTest, BlockingInFrontTakesTheDefenceRateOff) {
  ThirdPersonController* player = MakePlayer();
  CharacterBase* front = MakeCharacter("Front", {0, 0, 2});
  CharacterBase* back = MakeCharacter("Back", {0, 0, -2});
  player->Block(true);
  ASSERT_TRUE(player->isBlocking);
  player->TakeDamage(50, front->node());  // bare-hand defence rate 20 %
  // 50 less 20 % is 40, so 100 falls to 60; the hit from behind takes the full 50 and leaves 10.
  // The direction comes from the attacker's node.
  EXPECT_FLOAT_EQ(player->currentHealth, 60);
  player->TakeDamage(50, back->node());   // from behind: not covered
  EXPECT_FLOAT_EQ(player->currentHealth, 10);
  player->stamina = 0;
  player->Block(true);
  EXPECT_FALSE(player->isBlocking) << "no block without stamina";
}

TEST_F(CharacterTest, SprintJumpAndStamina) {
  ThirdPersonController* player = MakePlayer();
  player->Sprint(true);
  player->moveInput = {0, 1};
  Seconds(1);
  EXPECT_TRUE(player->isSprinting);
  // sprintStamina is a cost per second, so one second of sprinting takes it once.
  EXPECT_NEAR(player->stamina, 200 - player->sprintStamina, 1.0);
  EXPECT_NEAR(player->node()->position().z, player->sprintSpeed, 0.15);
  player->Sprint(false);
  player->Jump();
  EXPECT_FALSE(player->isGrounded);
  Seconds(player->jumpDuration + 0.05);
  EXPECT_TRUE(player->isGrounded);
  const float before = player->stamina;
  Seconds(player->staminaRecoveryDelay + 0.5);
  EXPECT_GT(player->stamina, before) << "stamina comes back after the delay";
}

// With respawnOnDeath set, the delayed result of death is a move to respawnPoint with full health
// and dead() cleared, in place of hiding the node.
TEST_F(CharacterTest, PlayerWithRespawnComesBackInsteadOfHiding) {
  ThirdPersonController* player = MakePlayer({1, 0, 1});
  SceneNode* spawn = engine.CreateNode("Spawn");
  spawn->SetPosition({5, 0, 5});
  player->respawnOnDeath = true;
  player->respawnPoint = spawn;
  player->Kill();
  EXPECT_TRUE(player->dead());
  Seconds(player->respawnDelay + 0.1);
  EXPECT_FALSE(player->dead());
  EXPECT_TRUE(player->node()->activeSelf());
  EXPECT_FLOAT_EQ(player->currentHealth, 100);
  EXPECT_NEAR(glm::distance(player->node()->position(), glm::vec3(5, 0, 5)), 0, 1e-4);
}

TEST_F(CharacterTest, BodyPartLeadsThroughRagdollToTheCharacter) {
  CharacterBase* c = MakeCharacter("Victim");
  auto* ragdoll = c->node()->AddComponent<campus::Ragdoll>();
  SceneNode* arm = c->node()->CreateChild("Arm");
  auto* message = arm->AddComponent<campus::CollisionMessage>();
  // The message sits on a child node, yet resolves to the character on the parent that carries the
  // Ragdoll.
  ASSERT_EQ(message->GetCharacter(), c);
  c->currentHealth = 37.6f;
  // The cast drops the fraction: 37 off 37.6 leaves 0.6, still alive. One more point from
  // SendDamage gives -0.4, which kills and sets ragdolled.
  message->GetCharacter()->ChangeHealth(-static_cast<int>(c->currentHealth));
  EXPECT_NEAR(c->currentHealth, 0.6f, 1e-4);
  EXPECT_FALSE(c->dead());
  message->SendDamage(1);
  EXPECT_TRUE(c->dead());
  EXPECT_TRUE(ragdoll->ragdolled);
}

TEST_F(CharacterTest, OperationsAreReachableByName) {
  ThirdPersonController* player = MakePlayer();
  std::string reason;
  ASSERT_TRUE(campus::InvokeOp(player, "ReceiveDamage", campus::Arg(30), reason)) << reason;
  EXPECT_FLOAT_EQ(player->currentHealth, 70);
  ASSERT_TRUE(campus::InvokeOp(player, "Sprint", campus::Arg(true), reason)) << reason;
  EXPECT_TRUE(player->isSprinting);
  // Addressed to the node rather than to a component, the message still finds ChangeHealth: 70 -
  // 70 = 0.
  engine.SendNamedMessage(*player->node(), "ChangeHealth", campus::Arg(-70));
  EXPECT_TRUE(player->dead());
}

}  // namespace
}  // namespace pkgtest
