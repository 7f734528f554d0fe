/*
 * Carries a wave survival game from the first supply to the final panel. Supplies flow from
 * pickups through Supply::Collect into ArenaBase, and TurretBuilder takes them out again with
 * SpendSupplies for turrets and upgrades. EnemyAttack works against this by lowering the health of
 * the base its enemy is attacking. Once _lost or _won is set, damage, building and picking up
 * through the builder are turned away. Actions on a single tile use the cell chosen beforehand
 * with SelectColumn and SelectRow.
 */
#include "game/rounds/arena_rules.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/world/rendering.h"
#include "game/rounds/enemies.h"
#include "game/rounds/kit_support.h"
#include "game/rounds/projectiles.h"
#include "game/rounds/round_manager.h"
#include "game/rounds/turrets.h"

namespace campus::rounds {

CAMPUS_DEFINE_TYPE(ArenaBase) {
  CAMPUS_FIELD(MaxHealth);
  CAMPUS_FIELD(Supplies);
  CAMPUS_FIELD(HealthText);
  CAMPUS_FIELD(SuppliesText);
  CAMPUS_FIELD(GameOverPanel);
  CAMPUS_FIELD(VictoryPanel);
  CAMPUS_FIELD(MenuSceneIndex);
  CAMPUS_FIELD(ArenaSceneIndex);
  CAMPUS_FIELD(_health);
  CAMPUS_FIELD(_lost);
  CAMPUS_FIELD(_won);
  CAMPUS_OP(TakeDamage);
  CAMPUS_OP(AddSupplies);
  CAMPUS_OP(SpendSupplies);
  CAMPUS_OP(Restart);
  CAMPUS_OP(MainMenu);
}

CAMPUS_DEFINE_TYPE(EnemyAttack) {
  CAMPUS_FIELD(Damage);
  CAMPUS_OP(Strike);
}

CAMPUS_DEFINE_TYPE(Supply) {
  CAMPUS_FIELD(Amount);
  CAMPUS_OP(Collect);
}

CAMPUS_DEFINE_TYPE(ArenaTurret) {
  CAMPUS_FIELD(Column);
  CAMPUS_FIELD(Row);
  CAMPUS_FIELD(Level);
}

CAMPUS_DEFINE_TYPE(TurretBuilder) {
  CAMPUS_FIELD(Level);
  CAMPUS_FIELD(Base);
  CAMPUS_FIELD(TurretTemplate);
  CAMPUS_FIELD(TurretCost);
  CAMPUS_FIELD(UpgradeCost);
  CAMPUS_FIELD(UpgradeDamage);
  CAMPUS_FIELD(MaxLevel);
  CAMPUS_FIELD(_column);
  CAMPUS_FIELD(_row);
  CAMPUS_FIELD(_message);
  CAMPUS_OP(SelectColumn);
  CAMPUS_OP(SelectRow);
  CAMPUS_OP(PlaceTurret);
  CAMPUS_OP(UpgradeTurret);
  CAMPUS_OP(PickUpSupply);
  CAMPUS_OP(PickUpAll);
}

CAMPUS_DEFINE_TYPE(ArenaMenu) {
  CAMPUS_FIELD(ArenaSceneIndex);
  CAMPUS_OP(Play);
  CAMPUS_OP(Quit);
}

// --- ArenaBase ------------------------------------------------------------------------------------

void ArenaBase::Created() {
  // Health is refilled from MaxHealth here, so a value stored in _health beforehand is lost.
  // Supplies is left as it was set, which makes it the starting stock.
  _health = MaxHealth;
  _lost = _won = false;
  ShowState();
}

void ArenaBase::Enabled() { RoundEvents::Instance().AddListener<&ArenaBase::OnRoundsFinished>(this); }
void ArenaBase::Disabled() { RoundEvents::Instance().RemoveListener<&ArenaBase::OnRoundsFinished>(this); }

void ArenaBase::ShowState() {
  // Health can fall below zero when a blow exceeds what is left, so the label clamps it: 2 health
  // minus 5 damage is stored as -3 and shown as 0.
  if (TextLabel* t = HealthText.Get()) t->SetText("Turret " + std::to_string(std::max(0, _health)) + "/" + std::to_string(MaxHealth));
  if (TextLabel* t = SuppliesText.Get()) t->SetText("Supplies " + std::to_string(Supplies));
}

void ArenaBase::TakeDamage(int amount) {
  if (over() || amount <= 0) return;
  _health -= amount;
  ShowState();
  if (_health > 0) return;
  // _lost must be set before the manager is told to finish: if that raises the finished event,
  // OnRoundsFinished sees the flag and does not turn the defeat into a victory.
  _lost = true;
  Log::Info("The turret has fallen");
  // No more rounds: nothing is spawned or counted down any more.
  if (RoundManager* manager = RoundManager::Instance()) manager->OnRoundsFinished();
  if (SceneNode* panel = GameOverPanel.Get()) panel->SetActive(true);
}

void ArenaBase::AddSupplies(int amount) {
  if (amount <= 0) return;
  Supplies += amount;
  ShowState();
}

// The balance is checked before anything is taken, so spending cannot push Supplies below zero. A
// price of 0 succeeds; a negative one is refused, because subtracting it would add supplies.
bool ArenaBase::SpendSupplies(int amount) {
  if (amount < 0 || Supplies < amount) return false;
  Supplies -= amount;
  ShowState();
  return true;
}

void ArenaBase::OnRoundsFinished(const FinishedRoundsEvent&) {
  if (_lost) return;
  _won = true;
  Log::Info("The arena is cleared");
  if (SceneNode* panel = VictoryPanel.Get()) panel->SetActive(true);
}

void ArenaBase::Restart() { Engine::Current().LoadScene(ArenaSceneIndex); }
void ArenaBase::MainMenu() { Engine::Current().LoadScene(MenuSceneIndex); }

// --- EnemyAttack, Supply --------------------------------------------------------------------------

void EnemyAttack::Strike() {
  const EnemyAI* ai = GetComponent<EnemyAI>();
  // The blow lands only if the enemy is still attacking at this moment of the animation and its
  // target node carries an ArenaBase; otherwise it has no effect.
  if (!ai || !ai->attacking()) return;
  const NodeTransform* target = ai->_currentTarget.Get();
  if (ArenaBase* base = target ? target->GetComponent<ArenaBase>() : nullptr) base->TakeDamage(Damage);
}

void Supply::Collect() {
  // Collect switches the node off before destroying it, so a second call while the node still
  // exists stops here and the supplies are not paid twice.
  if (!node()->activeInHierarchy()) return;
  if (ArenaBase* base = Engine::Current().FindObjectOfType<ArenaBase>()) base->AddSupplies(Amount);
  node()->SetActive(false);
  Engine::Current().Destroy(node());
}

// --- TurretBuilder --------------------------------------------------------------------------------

bool TurretBuilder::Refuse(std::string why) {
  _message = std::move(why);
  Log::Info(_message);
  return false;
}

bool TurretBuilder::Done(std::string what) {
  _message = std::move(what);
  Log::Info(_message);
  return true;
}

// The tile size comes from the floor template's sprite, and RoomSize is the centre of cell 0,0.
// Adding 0.5 before floor picks the nearest tile centre: with RoomSize.x = -5 and width 1, x =
// -2.6 gives 2.9 and column 2, while x = -2.4 gives 3.1 and column 3. A plain cast would pull
// points just left of the floor into column 0; floor turns -0.2 into -1.
std::pair<int, int> TurretBuilder::CellOf(const glm::vec3& p) const {
  const Environment* env = Level.Get();
  const SceneNode* tile = env ? env->FloorTemplate.Get() : nullptr;
  const SpriteRenderer* r = tile ? tile->GetComponent<SpriteRenderer>() : nullptr;
  const float w = r ? Environment::GetTileWidth(r->sprite.Get()) : 0.f;
  const float h = r ? Environment::GetTileHeight(r->sprite.Get()) : 0.f;
  if (!env || w <= 0 || h <= 0) return {-1, -1};
  return {static_cast<int>(std::floor((p.x - env->RoomSize.x) / w + 0.5f)),
          static_cast<int>(std::floor((p.y - env->RoomSize.y) / h + 0.5f))};
}

SceneNode* TurretBuilder::TileAt(int column, int row) const {
  const Environment* env = Level.Get();
  if (!env) return nullptr;
  // The cell is worked out from the position of each tile, in the enemies' band as well as on the
  // inner floor. PlaceTurret tells the two apart afterwards with IsInner, so it can give a
  // different reason for each refusal.
  for (const auto* list : {&env->EnemySpawnTiles(), &env->ObjectSpawnTiles()})
    for (const Ref<NodeTransform>& t : *list)
      if (t && CellOf(t->position()) == std::pair<int, int>(column, row)) return t.Get();
  return nullptr;
}

bool TurretBuilder::IsInner(const SceneNode* tile) const {
  const Environment* env = Level.Get();
  if (!env || !tile) return false;
  const auto& inner = env->ObjectSpawnTiles();
  return std::any_of(inner.begin(), inner.end(), [&](const Ref<NodeTransform>& t) { return t.Get() == tile; });
}

// Turrets are looked for among the children of the builder's own node, which is why PlaceTurret
// creates them there. An inactive turret does not block its tile.
ArenaTurret* TurretBuilder::TurretAt(int column, int row) const {
  for (const auto& child : node()->children())
    if (ArenaTurret* t = child->GetComponent<ArenaTurret>())
      if (t->Column == column && t->Row == row && child->activeInHierarchy()) return t;
  return nullptr;
}

bool TurretBuilder::PlaceTurret() {
  ArenaBase* base = Base.Get();
  const SceneNode* turretTemplate = TurretTemplate.Get();
  if (!base || !turretTemplate) return Refuse("There is nothing to build with here");
  if (base->over()) return Refuse("The game is over");
  const std::string where = std::to_string(_column) + "," + std::to_string(_row);
  SceneNode* tile = TileAt(_column, _row);
  if (!tile) return Refuse("There is no tile at " + where);
  if (!IsInner(tile)) return Refuse("Turrets stand on the inner floor, not in the enemies' band (" + where + ")");
  if (TurretAt(_column, _row) || CellOf(base->node()->position()) == std::pair<int, int>(_column, _row))
    return Refuse("A turret already stands at " + where);
  // Payment comes after the other checks, as nothing below refuses any more and a failed build
  // must not cost supplies. With 5 supplies and a cost of 3, the first turret leaves 2 and the
  // next is refused.
  if (!base->SpendSupplies(TurretCost))
    return Refuse("A turret costs " + std::to_string(TurretCost) + " supplies; you have " +
                  std::to_string(base->Supplies));
  SceneNode* turret = InstantiateLive(*turretTemplate, tile->position(), glm::quat(1.f, 0.f, 0.f, 0.f), node());
  ArenaTurret* placed = turret->GetComponent<ArenaTurret>();
  // The template need not carry an ArenaTurret. Without one TurretAt could not find the turret, so
  // its tile would count as free and it could not be upgraded.
  if (!placed) placed = turret->AddComponent<ArenaTurret>();
  placed->Column = _column;
  placed->Row = _row;
  return Done("Turret placed at " + where);
}

bool TurretBuilder::UpgradeTurret() {
  ArenaBase* base = Base.Get();
  if (!base) return Refuse("There is nothing to build with here");
  if (base->over()) return Refuse("The game is over");
  const std::string where = std::to_string(_column) + "," + std::to_string(_row);
  ArenaTurret* turret = TurretAt(_column, _row);
  if (!turret) return Refuse("No turret of yours stands at " + where);
  // Level starts at 1, so the default MaxLevel of 3 allows two upgrades, which with the other
  // defaults cost 4 supplies and add 2 damage in all.
  if (turret->Level >= MaxLevel) return Refuse("The turret at " + where + " is at its best already");
  DamageTurret* gun = turret->GetComponent<DamageTurret>();
  if (!gun) return Refuse("The turret at " + where + " cannot be upgraded");
  if (!base->SpendSupplies(UpgradeCost))
    return Refuse("An upgrade costs " + std::to_string(UpgradeCost) + " supplies; you have " +
                  std::to_string(base->Supplies));
  ++turret->Level;
  gun->ProjectileDamage += UpgradeDamage;
  // Its projectiles, idle and in flight, hit harder from now on.
  for (Projectile* p : Engine::Current().FindObjectsOfType<Projectile>(true))
    if (p->owner.Get() == gun) gun->UpdateProjectile(p->node(), true);
  return Done("Turret at " + where + " upgraded to level " + std::to_string(turret->Level));
}

// The pickups are gathered into a list first, so callers can collect, and thereby destroy, them
// while looping over it. Inactive ones, such as those already collected, are left out.
std::vector<Supply*> TurretBuilder::SuppliesOnTheFloor() {
  std::vector<Supply*> out;
  for (Supply* s : Engine::Current().FindObjectsOfType<Supply>())
    if (s->node()->activeInHierarchy()) out.push_back(s);
  return out;
}

bool TurretBuilder::PickUpSupply() {
  ArenaBase* base = Base.Get();
  if (base && base->over()) return Refuse("The game is over");
  const std::string where = std::to_string(_column) + "," + std::to_string(_row);
  // The loop returns at the first match, so a second supply on the same tile needs another call.
  for (Supply* s : SuppliesOnTheFloor())
    if (CellOf(s->node()->position()) == std::pair<int, int>(_column, _row)) {
      const int amount = s->Amount;
      s->Collect();
      return Done("Picked up " + std::to_string(amount) + " at " + where);
    }
  return Refuse("Nothing to pick up at " + where);
}

bool TurretBuilder::PickUpAll() {
  ArenaBase* base = Base.Get();
  if (base && base->over()) return Refuse("The game is over");
  int total = 0;
  for (Supply* s : SuppliesOnTheFloor()) {
    total += s->Amount;
    s->Collect();
  }
  if (total == 0) return Refuse("Nothing to pick up");
  return Done("Picked up " + std::to_string(total) + (total == 1 ? " supply" : " supplies"));
}

// --- ArenaMenu ------------------------------------------------------------------------------------

void ArenaMenu::Play() { Engine::Current().LoadScene(ArenaSceneIndex); }
void ArenaMenu::Quit() { Engine::Current().device.Quit(); }

}  // namespace campus::rounds
