/*
 * Turns a running arena into lines of text, and the player's words into calls on the arena's
 * components. The small finders at the top look objects up in the engine on each call, so nothing
 * found is kept here between calls. DrawArena paints one character per floor cell into a grid,
 * then prints the status, the legend, the numbered grid and the shown texts. RunArenaCommand goes
 * the other way: it selects a cell on the builder, calls one operation and hands back the
 * builder's message.
 */
#include "app/lib/arena_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"
#include "game/rounds/arena_rules.h"
#include "game/rounds/enemies.h"
#include "game/rounds/projectiles.h"
#include "game/rounds/round_manager.h"
#include "game/rounds/round_markers.h"

namespace campus::app {

using namespace campus::rounds;

namespace {

TurretBuilder* Builder(Engine& engine) { return engine.FindObjectOfType<TurretBuilder>(); }

// Prefers the base the builder refers to; with no builder, or with that reference unset, it takes
// an ArenaBase found in the scene. The result can be null, so callers test it.
ArenaBase* Base(Engine& engine) {
  TurretBuilder* b = Builder(engine);
  return b && b->Base ? b->Base.Get() : engine.FindObjectOfType<ArenaBase>();
}

// The walk up starts at the node itself, so a label on the button's own node counts as well as one
// nested deeper.
bool InsideButton(const SceneNode* n) {
  for (; n; n = n->parent())
    if (n->GetComponent<ButtonWidget>()) return true;
  return false;
}

// Collects texts depth first, a parent before its children. An inactive node ends the walk for its
// whole subtree, and button captions are left out.
void ShownTexts(const SceneNode& n, std::vector<std::string>& out) {
  if (!n.activeInHierarchy()) return;
  if (const TextLabel* l = n.GetComponent<TextLabel>(); l && l->enabled() && !l->text.empty() && !InsideButton(&n))
    out.push_back(l->text);
  for (const auto& ch : n.children()) ShownTexts(*ch, out);
}

// The engine may still find enemies that are already dead, so they are filtered out here.
int LiveEnemies(Engine& engine) {
  int n = 0;
  for (const EnemyHealth* e : engine.FindObjectsOfType<EnemyHealth>())
    if (!e->dead()) ++n;
  return n;
}

// Accepts a whole decimal word from -1000 to 1000 and leaves `out` alone otherwise. "12x" fails
// because parsing stops at the x; an empty word needs its own test, since strtol would read it as
// 0 with nothing left over. An overflowing number comes back as the largest or smallest long and
// fails the range test, which also keeps the cast to int exact.
bool ParseNumber(const std::string& word, int& out) {
  char* end = nullptr;
  const long v = std::strtol(word.c_str(), &end, 10);
  if (word.empty() || !end || *end || v < -1000 || v > 1000) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

// The builder must have its Level as well, because DrawArena takes the floor's size and tiles from
// it.
bool IsArena(Engine& engine) {
  const TurretBuilder* b = Builder(engine);
  return b && b->Level;
}

bool ArenaLost(Engine& engine) {
  const ArenaBase* base = Base(engine);
  return base && base->_lost;
}

bool ArenaWon(Engine& engine) {
  const ArenaBase* base = Base(engine);
  return base && base->_won;
}

std::string ArenaStatus(Engine& engine) {
  std::string out;
  if (RoundManager* m = engine.FindObjectOfType<RoundManager>()) {
    const int count = static_cast<int>(m->Rounds.size());
    const int index = m->CurrentRoundIndex();
    // The index counts from 0 and is negative before the first round. With 6 rounds, index 0 reads
    // "round 1 of 6", and index 6, past the last, still reads "round 6 of 6".
    out = index < 0 ? "before round 1 of " + std::to_string(count)
                    : "round " + std::to_string(std::min(index + 1, count)) + " of " + std::to_string(count);
  }
  if (const ArenaBase* base = Base(engine)) {
    // Health can drop below zero on the last hit: -3 of 20 is shown as 0/20.
    out += " · turret " + std::to_string(std::max(0, base->_health)) + "/" + std::to_string(base->MaxHealth);
    out += " · supplies " + std::to_string(base->Supplies);
  }
  const int enemies = LiveEnemies(engine);
  out += " · " + std::to_string(enemies) + (enemies == 1 ? " enemy" : " enemies") + " on the floor";
  if (ArenaWon(engine)) out += " · won";
  if (ArenaLost(engine)) out += " · lost";
  return out;
}

std::vector<std::string> DrawArena(Engine& engine) {
  std::vector<std::string> lines;
  TurretBuilder* builder = Builder(engine);
  const Environment* env = builder ? builder->Level.Get() : nullptr;
  if (!env) return lines;
  // Rounding up gives a partly covered cell its own column or row: a width of 12.5 makes 13
  // columns.
  const int columns = static_cast<int>(std::ceil(env->RoomSize.width));
  const int rows = static_cast<int>(std::ceil(env->RoomSize.height));
  // An empty or very large floor is not drawn at all. The upper limit also keeps row numbers
  // within the three digits the row label has room for.
  if (columns <= 0 || rows <= 0 || columns > 200 || rows > 200) return lines;

  // The floor, then what stands on it; later marks win over earlier ones.
  std::vector<std::string> grid(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(columns), ' '));
  // The grid is indexed by row first, then column. Anything standing outside the floor is dropped
  // here, so the calls below need no bounds checks.
  auto mark = [&](const glm::vec3& at, char c) {
    auto [i, j] = builder->CellOf(at);
    if (i >= 0 && j >= 0 && i < columns && j < rows) grid[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = c;
  };
  for (const Ref<NodeTransform>& t : env->EnemySpawnTiles())
    if (t) mark(t->position(), ':');
  for (const Ref<NodeTransform>& t : env->ObjectSpawnTiles())
    if (t) mark(t->position(), '.');
  for (const Projectile* p : engine.FindObjectsOfType<Projectile>())
    if (p->node()->activeInHierarchy()) mark(p->node()->position(), '*');
  for (const Supply* s : TurretBuilder::SuppliesOnTheFloor()) mark(s->node()->position(), '$');
  for (const EnemyHealth* e : engine.FindObjectsOfType<EnemyHealth>())
    if (!e->dead()) mark(e->node()->position(), e->GetComponent<RoundBoss>() ? 'X' : 'e');
  // A turret at level 1 shows as T, a higher one as its level in a single digit: level 3 gives 3,
  // level 12 gives 9.
  for (const ArenaTurret* t : engine.FindObjectsOfType<ArenaTurret>())
    mark(t->node()->position(), t->Level > 1 ? static_cast<char>('0' + std::min(t->Level, 9)) : 'T');
  if (const ArenaBase* base = Base(engine)) mark(base->node()->position(), 'B');

  std::vector<std::string> texts;
  for (const auto& r : engine.roots()) ShownTexts(*r, texts);

  lines.push_back("Arena: " + ArenaStatus(engine));
  lines.push_back("B your turret  T turret (2, 3: upgraded)  e enemy  X boss  * shot  $ supply  : enemies' band");
  // The four leading spaces match the width of the row label "%3d ", and each column takes two
  // characters, so the digits stand above their cells. Column 12 reads as 1 over 2.
  std::string tens = "    ", ones = "    ";
  for (int i = 0; i < columns; ++i) {
    tens += (i >= 10 ? static_cast<char>('0' + (i / 10) % 10) : ' ');
    tens += ' ';
    ones += static_cast<char>('0' + i % 10);
    ones += ' ';
  }
  auto trimmed = [](std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  };
  if (columns > 10) lines.push_back(trimmed(tens));
  lines.push_back(trimmed(ones));
  // Row numbers run downwards while the text index runs upwards, so the highest row is printed
  // first, beside the first text. With 8 rows, row 7 goes with text 0 and row 0 with text 7.
  for (int j = rows - 1, k = 0; j >= 0; --j, ++k) {
    char label[16];
    std::snprintf(label, sizeof label, "%3d ", j);
    std::string line = label;
    for (int i = 0; i < columns; ++i) {
      line += grid[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
      line += ' ';
    }
    if (static_cast<std::size_t>(k) < texts.size()) line += "   " + texts[static_cast<std::size_t>(k)];
    lines.push_back(trimmed(std::move(line)));
  }
  // When there are more texts than rows, the rest follow on lines of their own below the grid.
  for (std::size_t k = static_cast<std::size_t>(rows); k < texts.size(); ++k)
    lines.push_back(std::string(4 + 2 * static_cast<std::size_t>(columns) + 2, ' ') + texts[k]);
  return lines;
}

// The return value only tells whether the verb belongs to the arena. A wrong argument, a missing
// arena or a refused action still returns true, with `ok` false and the reason in `said`, so the
// caller must not try the words as another command.
bool RunArenaCommand(Engine& engine, const std::vector<std::string>& words, std::string& said, bool& ok) {
  if (words.empty()) return false;
  const std::string& verb = words[0];
  if (verb != "build" && verb != "upgrade" && verb != "pickup") return false;
  TurretBuilder* builder = Builder(engine);
  ok = false;
  if (!builder) {
    said = "there is no arena here to " + verb + " in";
    return true;
  }
  if (verb == "pickup" && words.size() == 2 && words[1] == "all") {
    ok = builder->PickUpAll();
    said = builder->_message;
    return true;
  }
  int column = 0, row = 0;
  if (words.size() != 3 || !ParseNumber(words[1], column) || !ParseNumber(words[2], row)) {
    said = "usage: " + verb + " COLUMN ROW (the numbers along the grid's edges, as look shows them)" +
           (verb == "pickup" ? ", or pickup all" : "");
    return true;
  }
  // The builder's operations take no cell: they act on the selected column and row, so both must
  // be set before the call. Numbers off the floor are passed on as they are, and the answer comes
  // from the builder.
  builder->SelectColumn(column);
  builder->SelectRow(row);
  if (verb == "build") ok = builder->PlaceTurret();
  else if (verb == "upgrade") ok = builder->UpgradeTurret();
  else ok = builder->PickUpSupply();
  said = builder->_message;
  return true;
}

const char* ArenaHelp() {
  return "In an arena (campus play content/arena):\n"
         "  build COLUMN ROW          place a turret on a free inner tile (it costs supplies)\n"
         "  upgrade COLUMN ROW        make one of your turrets hit harder (it costs supplies)\n"
         "  pickup COLUMN ROW         pick up the supply on a tile; pickup all: every one on the floor\n"
         "  look                      also draws the floor: columns and rows are numbered along its edges\n";
}

}  // namespace campus::app
