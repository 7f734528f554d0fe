/*
 * Fills the component's node with a grid of template copies and sorts their transforms into two
 * lists by distance from the room's edge. Tile spacing is read once per pass from the template's
 * sprite, and each cell may then be given a random sprite of its own. The lists are only ever
 * appended to here, so a second pass adds to the entries of the first.
 */
#include "game/rounds/environment.h"

#include "platform/engine/engine.h"
#include "platform/world/rendering.h"

namespace campus::rounds {

CAMPUS_DEFINE_RECORD(Vector2i) {
  CAMPUS_FIELD(X);
  CAMPUS_FIELD(Y);
}

CAMPUS_DEFINE_RECORD(Rect) {
  CAMPUS_FIELD(x);
  CAMPUS_FIELD(y);
  CAMPUS_FIELD(width);
  CAMPUS_FIELD(height);
}

CAMPUS_DEFINE_TYPE(Environment) {
  CAMPUS_FIELD(FloorTemplate);
  CAMPUS_FIELD(FloorSprites);
  CAMPUS_FIELD(RoomSize);
  CAMPUS_FIELD(EnemySpawnArea);
  CAMPUS_FIELD(_enemySpawnTiles);
  CAMPUS_FIELD(_objectSpawnTiles);
  CAMPUS_OP(GenerateFloor);
  CAMPUS_OP(RemoveFloorIfPresent);
  CAMPUS_OP(UpdateCellSprite);
  CAMPUS_OP(HasFloorSpriteOptions);
}

std::string Vector2i::ToString() const {
  return "[Vector2i: X=" + std::to_string(X) + ", Y=" + std::to_string(Y) + "]";
}

namespace {

// A missing node, renderer or sprite gives null, which the size functions below turn into 0.
const SpriteAsset* SpriteOf(const SceneNode* n) {
  const SpriteRenderer* r = n ? n->GetComponent<SpriteRenderer>() : nullptr;
  return r ? r->sprite.Get() : nullptr;
}

}  // namespace

float Environment::GetTileWidth(const SpriteAsset* sprite) { return sprite ? sprite->bounds().x : 0.f; }
float Environment::GetTileHeight(const SpriteAsset* sprite) { return sprite ? sprite->bounds().y : 0.f; }

void Environment::Started() {
  // Existing children count as a floor already laid out; in that case the tile lists keep the
  // values they have.
  if (node()->childCount() == 0) GenerateFloor();
}

void Environment::GenerateFloor() {
  SceneNode* floorTemplate = FloorTemplate.Get();
  if (!floorTemplate) return;
  const SpriteAsset* sprite = SpriteOf(floorTemplate);
  const float w = GetTileWidth(sprite);
  const float h = GetTileHeight(sprite);
  Engine& engine = Engine::Current();
  // Columns and rows are counted against the size as floats, so 10.5 makes 11 of them.
  for (int i = 0; static_cast<float>(i) < RoomSize.width; ++i) {
    for (int j = 0; static_cast<float>(j) < RoomSize.height; ++j) {
      // RoomSize mixes units: x and y are a position, while width and height count tiles. With x =
      // 1 and a sprite 2 units wide, columns stand at 1, 3 and 5.
      const glm::vec3 at(RoomSize.x + w * static_cast<float>(i), RoomSize.y + h * static_cast<float>(j), 0.f);
      SceneNode* cell = engine.Instantiate(*floorTemplate, at, glm::quat(1.f, 0.f, 0.f, 0.f), node());
      if (!cell->activeSelf()) cell->SetActive(true);
      if (HasFloorSpriteOptions()) UpdateCellSprite(cell);
      const float fi = static_cast<float>(i), fj = static_cast<float>(j);
      // With width 10 and X = 3, columns 0 to 2 and 7 to 9 are border. At width 6 the two bands
      // meet and no object tiles remain.
      const bool border = i < EnemySpawnArea.X || j < EnemySpawnArea.Y ||
                          fi >= RoomSize.width - static_cast<float>(EnemySpawnArea.X) ||
                          fj >= RoomSize.height - static_cast<float>(EnemySpawnArea.Y);
      (border ? _enemySpawnTiles : _objectSpawnTiles).emplace_back(cell);
    }
  }
}

void Environment::RemoveFloorIfPresent() {
  Engine& engine = Engine::Current();
  for (const auto& child : node()->children()) engine.Destroy(child.get());
}

void Environment::UpdateCellSprite(SceneNode* cell) {
  if (!cell || FloorSprites.empty()) return;
  SpriteRenderer* r = cell->GetComponent<SpriteRenderer>();
  if (!r) return;
  // The pick is used directly as an index, so this relies on RangeInt leaving out its upper bound.
  const int pick = Engine::Current().device.RangeInt(0, static_cast<int>(FloorSprites.size()));
  r->sprite = FloorSprites[static_cast<std::size_t>(pick)];
}

}  // namespace campus::rounds
