#pragma once
// The wave combat kit's floor: a rectangular room of sprite tiles, sorted into a border band
// where enemies appear and an inner area where supply objects appear.

#include <string>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/node.h"
#include "platform/engine/reflect.h"

namespace campus::rounds {

/// Two whole numbers: a depth in columns (X) and rows (Y).
struct Vector2i {
  CAMPUS_RECORD(Vector2i)
  int X = 0;
  int Y = 0;
  static Vector2i Of(int x, int y) {
    Vector2i v;
    v.X = x;
    v.Y = y;
    return v;
  }
  /// "[Vector2i: X=3, Y=3]".
  std::string ToString() const;
  bool operator==(const Vector2i&) const = default;
};

/// A rectangle: origin and size, in floats.
struct Rect {
  CAMPUS_RECORD(Rect)
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  static Rect Of(float x, float y, float width, float height) {
    Rect r;
    r.x = x;
    r.y = y;
    r.width = width;
    r.height = height;
    return r;
  }
};

/// Lays out the room when it starts (only when its node has no children yet): one copy of
/// `FloorTemplate` per tile, columns then rows, each tile filed as an enemy tile (inside the
/// border band `EnemySpawnArea` deep) or an object tile (the rest).
class Environment : public Component {
  CAMPUS_TYPE(Environment, Component)

 public:
  Ref<SceneNode> FloorTemplate;
  std::vector<Ref<SpriteAsset>> FloorSprites;
  Rect RoomSize;
  Vector2i EnemySpawnArea = Vector2i::Of(3, 3);
  std::vector<Ref<NodeTransform>> _enemySpawnTiles;
  std::vector<Ref<NodeTransform>> _objectSpawnTiles;

  void Started() override;

  /// Creates the tiles and fills the two tile lists.
  void GenerateFloor();
  /// Destroys every child of the generator's node; the tile lists are left as they are.
  void RemoveFloorIfPresent();
  /// Gives the tile a random one of `FloorSprites`.
  void UpdateCellSprite(SceneNode* cell);
  bool HasFloorSpriteOptions() const { return !FloorSprites.empty(); }
  /// The sprite's bounds in world units: its pixel size over its pixels per unit.
  static float GetTileWidth(const SpriteAsset* sprite);
  static float GetTileHeight(const SpriteAsset* sprite);

  const std::vector<Ref<NodeTransform>>& EnemySpawnTiles() const { return _enemySpawnTiles; }
  const std::vector<Ref<NodeTransform>>& ObjectSpawnTiles() const { return _objectSpawnTiles; }
};

}  // namespace campus::rounds
