#pragma once
// A navigation mesh: the walkable surface of a scene as Detour polygons, built with Recast from
// triangles, and the path and nearest-point queries agents and the player's walks ask of it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace campus {

/// How the mesh is built: the size of the agents it is made for and the resolution of the
/// voxel grid Recast rasterises the scene into.
struct NavMeshSettings {
  float agentRadius = 0.3f;
  float agentHeight = 1.8f;
  /// Highest step an agent walks up.
  float agentClimb = 0.4f;
  /// Steepest walkable slope, degrees.
  float maxSlope = 45.f;
  float cellSize = 0.25f;
  float cellHeight = 0.1f;
};

/// Triangles in world space, each either walkable on its upper side or a pure obstacle.
struct NavGeometry {
  std::vector<float> verts;  // x, y, z per vertex
  std::vector<int> tris;     // three vertex indices per triangle
  std::vector<unsigned char> walkable;  // per triangle: its upward face may be walked on
  /// Solid obstacles: nothing inside the prism of a footprint (x, y, z per corner of a convex
  /// outline; y unused) between two heights can be walked on.
  struct Volume {
    std::vector<float> footprint;
    float minY = 0, maxY = 0;
  };
  std::vector<Volume> volumes;

  /// The six faces of the box with corners `corners` (in the order of the bits x, y, z of the
  /// corner index: bit 0 set = +x side, bit 1 = +y, bit 2 = +z). A box that is no floor is a
  /// solid volume as well.
  void AddBox(const glm::vec3 (&corners)[8], bool walkableTop);
  /// A horizontal rectangle at height y, walkable.
  void AddFloor(float minX, float minZ, float maxX, float maxZ, float y);
  std::size_t triangleCount() const { return tris.size() / 3; }
};

/// What a path query found.
enum class NavPathStatus {
  Complete,  ///< the path reaches the (snapped) destination
  Partial,   ///< the destination lies on a part of the mesh the start cannot reach
  NoStart,   ///< the start is not near the mesh
  NoEnd,     ///< the destination is not near the mesh
};

struct NavPath {
  NavPathStatus status = NavPathStatus::NoStart;
  /// The path's corners from the (snapped) start to its end; empty without a start.
  std::vector<glm::vec3> corners;
  float Length() const;
};

/// A built navigation mesh with its query object. Queries are single-threaded.
class NavMesh {
 public:
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  /// Builds from `geometry`; nullptr with a reason when nothing walkable comes out.
  static std::unique_ptr<NavMesh> Build(const NavGeometry& geometry, const NavMeshSettings& settings,
                                        std::string& error);
  /// The mesh a build once made, from the tile bytes it left (`tileData()`); nullptr with a
  /// reason when Detour refuses them.
  static std::unique_ptr<NavMesh> FromTileData(const unsigned char* data, std::size_t size,
                                               const NavMeshSettings& settings, std::string& error);
  /// Names one build: geometry, settings and Detour's data version; equal keys, equal meshes.
  static std::uint64_t BuildKey(const NavGeometry& geometry, const NavMeshSettings& settings);

  /// The Detour tile the mesh is: what FromTileData takes back.
  const unsigned char* tileData() const;
  std::size_t tileSize() const;
  /// Made by FromTileData rather than built.
  bool baked() const { return baked_; }

  /// The nearest point of the mesh to `p` and its polygon, searching ever wider boxes around it
  /// (up to `maxReach` metres sideways); false when nothing is within reach.
  bool Snap(const glm::vec3& p, glm::vec3& onMesh, std::uint32_t* poly = nullptr, float maxReach = 60.f) const;
  /// The shortest path over the mesh from `from` to `to`, both snapped to it first.
  NavPath FindPath(const glm::vec3& from, const glm::vec3& to) const;

  int polygonCount() const { return polygons_; }
  const NavMeshSettings& settings() const { return settings_; }
  dtNavMesh* detour() const { return mesh_; }
  dtNavMeshQuery* query() const { return query_; }
  const dtQueryFilter& filter() const { return *filter_; }

  /// Polygons a path may cross at most; longer searches end in a partial path.
  static constexpr int kMaxPathPolygons = 2048;

 private:
  NavMesh() = default;
  /// Takes the tile `data` (allocated by Detour) into a new mesh with its query.
  static std::unique_ptr<NavMesh> FromDetourData(unsigned char* data, int size, const NavMeshSettings& settings,
                                                 std::string& error);
  NavMeshSettings settings_;
  bool baked_ = false;
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  std::unique_ptr<dtQueryFilter> filter_;
  int polygons_ = 0;
};

}  // namespace campus
