/*
 * Turns triangle geometry into a Detour navigation mesh of one tile and answers point and path
 * queries on it. NavGeometry collects vertices, triangles and blocking volumes; Build runs them
 * through Recast's voxel, region, contour and polygon stages and hands the resulting tile to
 * FromDetourData. Stored tile bytes come in through FromTileData instead, which checks their
 * layout and copies them before the same last step. Snap and FindPath then work through the query
 * and filter set up there, so both need a finished mesh. BuildKey hashes the inputs of a build, so
 * that equal inputs can be recognised without building again.
 */
#include "platform/world/navmesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourAlloc.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "platform/physics/static_obstacles.h"

namespace campus {

namespace {

// Build sets this bit on walkable polygons and the query filter demands it, so a polygon without
// it is invisible to Snap and FindPath.
constexpr unsigned short kWalkFlag = 1;

// Recast's intermediate results, freed whichever way the build ends.
struct BuildParts {
  // The pointers start as null because Build can return after any stage; Recast's free functions
  // accept null for the stages not reached.
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* compact = nullptr;
  rcContourSet* contours = nullptr;
  rcPolyMesh* polys = nullptr;
  rcPolyMeshDetail* detail = nullptr;
  ~BuildParts() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(compact);
    rcFreeContourSet(contours);
    rcFreePolyMesh(polys);
    rcFreePolyMeshDetail(detail);
  }
};

}  // namespace

// The corner order is fixed by the face table: bit 0 of the index picks the x side, bit 1 the y
// side and bit 2 the z side, so corner 6 is low x, high y, high z. Another order would turn the
// faces inside out.
void NavGeometry::AddBox(const glm::vec3 (&c)[8], bool walkableTop) {
  const int base = static_cast<int>(verts.size() / 3);
  for (const glm::vec3& p : c) verts.insert(verts.end(), {p.x, p.y, p.z});
  // Faces wound counter-clockwise seen from outside (Recast's up-facing test needs it for the
  // top; the other faces only block).
  static const int kFaces[6][4] = {{2, 6, 7, 3},  // +y
                                   {0, 1, 5, 4},  // -y
                                   {1, 3, 7, 5},  // +x
                                   {0, 4, 6, 2},  // -x
                                   {4, 5, 7, 6},  // +z
                                   {0, 2, 3, 1}}; // -z
  for (int f = 0; f < 6; ++f) {
    const int* q = kFaces[f];
    // Each face becomes two triangles sharing the diagonal from its first to its third corner.
    // With base 8 the top face gives 10, 14, 15 and 10, 15, 11.
    tris.insert(tris.end(), {base + q[0], base + q[1], base + q[2], base + q[0], base + q[2], base + q[3]});
    const unsigned char w = (f == 0 && walkableTop) ? 1 : 0;
    walkable.insert(walkable.end(), {w, w});
  }
  // A box that may be walked on adds no volume, since Build clears the floor inside volumes and
  // could take the top away with it.
  if (walkableTop) return;
  std::vector<glm::vec2> pts;
  Volume v;
  v.minY = v.maxY = c[0].y;
  for (const glm::vec3& p : c) {
    pts.emplace_back(p.x, p.z);
    v.minY = std::min(v.minY, p.y);
    v.maxY = std::max(v.maxY, p.y);
  }
  // The hull of the corners seen from above also fits a turned or tilted box. Fewer than three
  // hull points enclose no area, so such a box blocks by its triangles alone.
  const std::vector<glm::vec2> hull = ConvexHull(std::move(pts));
  if (hull.size() < 3) return;
  // The hull is flat, so its y is the world z; the height stored here is only a filler, as the
  // volume's range is in minY and maxY.
  for (const glm::vec2& h : hull) v.footprint.insert(v.footprint.end(), {h.x, v.minY, h.y});
  volumes.push_back(std::move(v));
}

// Expects min below max on both axes: swapping just one pair would turn the triangles to face
// down, and the slope test would refuse them.
void NavGeometry::AddFloor(float minX, float minZ, float maxX, float maxZ, float y) {
  const int base = static_cast<int>(verts.size() / 3);
  verts.insert(verts.end(), {minX, y, minZ, maxX, y, minZ, maxX, y, maxZ, minX, y, maxZ});
  // Counter-clockwise seen from above in Recast's convention (y up, right-handed).
  tris.insert(tris.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
  walkable.insert(walkable.end(), {1, 1});
}

// Measures in three dimensions, so climbs count. No corners or a single one give 0.
float NavPath::Length() const {
  float sum = 0;
  for (std::size_t i = 1; i < corners.size(); ++i) sum += glm::distance(corners[i - 1], corners[i]);
  return sum;
}

// The query refers to the mesh and so goes first. Either may still be null when FromDetourData
// gave up halfway, which Detour's free functions accept.
NavMesh::~NavMesh() {
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
}

std::unique_ptr<NavMesh> NavMesh::Build(const NavGeometry& g, const NavMeshSettings& s, std::string& error) {
  const int nverts = static_cast<int>(g.verts.size() / 3);
  const int ntris = static_cast<int>(g.triangleCount());
  if (ntris == 0) {
    error = "no ground and no solid colliders to build from";
    return nullptr;
  }
  // Both cell sizes are divisors below, so zero has to be turned away before the configuration is
  // computed.
  if (s.cellSize <= 0 || s.cellHeight <= 0 || s.agentHeight <= 0 || s.agentRadius < 0 || s.agentClimb < 0) {
    error = "cell size, cell height and agent height must be above 0, agent radius and climb not below 0";
    return nullptr;
  }

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = std::clamp(s.maxSlope, 0.f, 90.f);
  // Height and radius round up and climb rounds down, so the grid never grants more than the agent
  // can do. With cells of 0.25, a height of 1.8 becomes 8 cells, a climb of 0.6 becomes 2 and a
  // radius of 0.6 becomes 3.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Region areas are counted in cells, so their world size follows cellSize: at 0.25, 64 cells are
  // 4 square units. Isolated regions below this are dropped, and those below mergeRegionArea are
  // merged into a neighbour where possible.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  // Six is the most corners a Detour polygon can hold; dtCreateNavMeshData refuses more.
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;
  rcCalcBounds(g.verts.data(), nverts, cfg.bmin, cfg.bmax);
  // Room above the highest floor for the agents standing on it.
  cfg.bmax[1] += s.agentHeight;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

  rcContext ctx(false);
  BuildParts p;
  p.solid = rcAllocHeightfield();
  if (!p.solid || !rcCreateHeightfield(&ctx, *p.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
    error = "out of memory for the height field";
    return nullptr;
  }
  // Walkable: the triangles allowed to be walked on whose slope is gentle enough.
  std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), 0);
  // This judges slope alone; the loop after it strikes out the triangles the geometry forbids.
  // They are still rasterised, so they go on blocking the space they fill.
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.verts.data(), nverts, g.tris.data(), ntris, areas.data());
  for (int i = 0; i < ntris; ++i)
    if (!g.walkable[static_cast<std::size_t>(i)]) areas[static_cast<std::size_t>(i)] = RC_NULL_AREA;
  if (!rcRasterizeTriangles(&ctx, g.verts.data(), nverts, g.tris.data(), areas.data(), ntris, *p.solid,
                            cfg.walkableClimb)) {
    error = "rasterising the scene failed";
    return nullptr;
  }
  // This filter runs first because it can make a low obstacle's top walkable, and the next two
  // must still be able to remove it for a ledge or for lack of headroom.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *p.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *p.solid);

  p.compact = rcAllocCompactHeightfield();
  if (!p.compact || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.solid, *p.compact)) {
    error = "building the compact height field failed";
    return nullptr;
  }
  // Shrinking the floor by the agent's radius lets later queries treat the agent as a point. The
  // volumes are cleared afterwards so that their footprints are not widened by the radius too.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *p.compact)) {
    error = "eroding the walkable area failed";
    return nullptr;
  }
  // The floor inside a solid obstacle is no floor (its walls already keep agents their radius
  // away from it).
  for (const NavGeometry::Volume& v : g.volumes)
    rcMarkConvexPolyArea(&ctx, v.footprint.data(), static_cast<int>(v.footprint.size() / 3), v.minY - cfg.ch,
                         v.maxY, RC_NULL_AREA, *p.compact);
  // Monotone partitioning needs no distance field, which is why none is built before it. The
  // border is 0 because the whole scene is one tile.
  if (!rcBuildRegionsMonotone(&ctx, *p.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    error = "building the walkable regions failed";
    return nullptr;
  }
  p.contours = rcAllocContourSet();
  if (!p.contours ||
      !rcBuildContours(&ctx, *p.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *p.contours)) {
    error = "tracing the region outlines failed";
    return nullptr;
  }
  p.polys = rcAllocPolyMesh();
  if (!p.polys || !rcBuildPolyMesh(&ctx, *p.contours, cfg.maxVertsPerPoly, *p.polys)) {
    error = "building the polygons failed";
    return nullptr;
  }
  p.detail = rcAllocPolyMeshDetail();
  // The detail mesh gives back the surface heights that the flat polygons lose, sampling them from
  // the compact field, which must therefore still exist here.
  if (!p.detail ||
      !rcBuildPolyMeshDetail(&ctx, *p.polys, *p.compact, cfg.detailSampleDist, cfg.detailSampleMaxError, *p.detail)) {
    error = "building the detail mesh failed";
    return nullptr;
  }
  // Recast's stages succeed even with nothing walkable. Without this test dtCreateNavMeshData
  // would fail and the error would wrongly speak of size.
  if (p.polys->npolys == 0) {
    error = "no walkable ground (every floor is covered or too narrow for the agents)";
    return nullptr;
  }
  for (int i = 0; i < p.polys->npolys; ++i)
    if (p.polys->areas[i] == RC_WALKABLE_AREA) p.polys->flags[i] = kWalkFlag;

  dtNavMeshCreateParams params{};
  // Vertices are in cell units relative to bmin, which is why bmin, cs and ch go along. The
  // walkable sizes below are in world units, unlike those in cfg.
  params.verts = p.polys->verts;
  params.vertCount = p.polys->nverts;
  params.polys = p.polys->polys;
  params.polyAreas = p.polys->areas;
  params.polyFlags = p.polys->flags;
  params.polyCount = p.polys->npolys;
  params.nvp = p.polys->nvp;
  params.detailMeshes = p.detail->meshes;
  params.detailVerts = p.detail->verts;
  params.detailVertsCount = p.detail->nverts;
  params.detailTris = p.detail->tris;
  params.detailTriCount = p.detail->ntris;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentClimb;
  std::copy(p.polys->bmin, p.polys->bmin + 3, params.bmin);
  std::copy(p.polys->bmax, p.polys->bmax + 3, params.bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int dataSize = 0;
  // On success the data is memory from Detour's allocator, and FromDetourData takes it over.
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
    error = "the mesh is too large for one tile (more than 65535 vertices)";
    return nullptr;
  }

  return FromDetourData(data, dataSize, s, error);
}

// Owns `data` from the call on, whether it succeeds or not, so callers must not free it. It must
// come from dtAlloc.
std::unique_ptr<NavMesh> NavMesh::FromDetourData(unsigned char* data, int size, const NavMeshSettings& s,
                                                 std::string& error) {
  std::unique_ptr<NavMesh> m(new NavMesh());
  m->settings_ = s;
  m->mesh_ = dtAllocNavMesh();
  // DT_TILE_FREE_DATA makes the mesh free the data once init succeeds; until then it is still
  // ours, hence the dtFree on failure. Later failures leave the freeing to the destructor.
  if (!m->mesh_ || dtStatusFailed(m->mesh_->init(data, size, DT_TILE_FREE_DATA))) {
    dtFree(data);
    error = "Detour refused the mesh";
    return nullptr;
  }
  // The const cast picks the public getTile, as Detour's non-const overload is private. A
  // single-tile mesh has its tile at index 0.
  const dtMeshTile* tile = static_cast<const dtNavMesh*>(m->mesh_)->getTile(0);
  m->polygons_ = tile && tile->header ? tile->header->polyCount : 0;
  m->query_ = dtAllocNavMeshQuery();
  // 4096 is the size of the search node pool; a search that runs out of nodes can end with a
  // partial path.
  if (!m->query_ || dtStatusFailed(m->query_->init(m->mesh_, 4096))) {
    error = "out of memory for the path query";
    return nullptr;
  }
  m->filter_ = std::make_unique<dtQueryFilter>();
  m->filter_->setIncludeFlags(kWalkFlag);
  return m;
}

namespace {
/// Whether `data` is a whole Detour tile whose indices stay inside it: Detour trusts a tile's
/// header and indices, so a damaged one would be read past its end. Returns what is wrong, or
/// nothing. The sizes are Detour's own layout of a tile.
std::optional<std::string> TileFault(const unsigned char* data, std::size_t size) {
  if (size < sizeof(dtMeshHeader)) return "a tile shorter than its header";
  dtMeshHeader h;
  // Copied out rather than cast, since the bytes need not be aligned for the struct. The polygons
  // and nodes below are read the same way.
  std::memcpy(&h, data, sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return "not a Detour tile of this version";
  const int counts[] = {h.vertCount, h.polyCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                        h.detailTriCount, h.bvNodeCount, h.offMeshConCount};
  // A negative count would become a huge size in the unsigned sums below.
  for (int c : counts) {
    if (c < 0 || c > (1 << 24)) return "a tile with a count out of range";
  }
  // Rounds up to a multiple of 4, as Detour pads each section: 10 becomes 12 and 12 stays 12.
  const auto align = [](std::size_t n) { return (n + 3) & ~std::size_t{3}; };
  const std::size_t expected =
      align(sizeof(dtMeshHeader)) + align(sizeof(float) * 3 * h.vertCount) + align(sizeof(dtPoly) * h.polyCount) +
      align(sizeof(dtLink) * h.maxLinkCount) + align(sizeof(dtPolyDetail) * h.detailMeshCount) +
      align(sizeof(float) * 3 * h.detailVertCount) + align(4 * std::size_t(h.detailTriCount)) +
      align(sizeof(dtBVNode) * h.bvNodeCount) + align(sizeof(dtOffMeshConnection) * h.offMeshConCount);
  // The size must match exactly, so surplus bytes are refused as well as missing ones. The offsets
  // used below rest on this.
  if (expected != size) return "a tile of " + std::to_string(size) + " bytes whose header makes it " + std::to_string(expected);
  if (h.detailMeshCount != 0 && h.detailMeshCount != h.polyCount) return "a tile whose detail meshes are not one per polygon";
  const unsigned char* at = data + align(sizeof(dtMeshHeader)) + align(sizeof(float) * 3 * h.vertCount);
  for (int i = 0; i < h.polyCount; ++i) {
    dtPoly p;
    std::memcpy(&p, at + sizeof(dtPoly) * i, sizeof p);
    if (p.vertCount > DT_VERTS_PER_POLYGON) return "polygon " + std::to_string(i) + " has too many corners";
    for (int k = 0; k < p.vertCount; ++k) {
      // A neighbour is stored as its index plus one, with 0 for a border, so the test is > and not
      // >=. With 10 polygons, 10 names the last one and 11 is refused.
      const unsigned short nei = p.neis[k];
      if (p.verts[k] >= h.vertCount || (nei != 0 && !(nei & DT_EXT_LINK) && nei > h.polyCount)) {
        return "polygon " + std::to_string(i) + " names a corner or neighbour the tile does not have";
      }
    }
  }
  // The link section is stepped over unread because Detour rebuilds the links when the tile is
  // added.
  at += align(sizeof(dtPoly) * h.polyCount) + align(sizeof(dtLink) * h.maxLinkCount);
  for (int i = 0; i < h.detailMeshCount; ++i) {
    dtPolyDetail d;
    std::memcpy(&d, at + sizeof(dtPolyDetail) * i, sizeof d);
    // Widened to size_t so that a large base plus its count cannot wrap round and appear to fit.
    if (std::size_t(d.vertBase) + d.vertCount > std::size_t(h.detailVertCount) ||
        std::size_t(d.triBase) + d.triCount > std::size_t(h.detailTriCount)) {
      return "detail mesh " + std::to_string(i) + " reaches past the tile's detail vertices or triangles";
    }
  }
  at += align(sizeof(dtPolyDetail) * h.detailMeshCount) + align(sizeof(float) * 3 * h.detailVertCount) +
        align(4 * std::size_t(h.detailTriCount));
  for (int i = 0; i < h.bvNodeCount; ++i) {
    dtBVNode n;
    std::memcpy(&n, at + sizeof(dtBVNode) * i, sizeof n);
    // A value from 0 up is a leaf's polygon; a negative one says how many nodes to skip. Node 3
    // with -4 leads to 7, which may equal the node count, as that ends the walk.
    if (n.i >= h.polyCount || (n.i < 0 && i - n.i > h.bvNodeCount)) {
      return "tree node " + std::to_string(i) + " names a polygon or node the tile does not have";
    }
  }
  if (h.offMeshConCount != 0) return "a tile with off-mesh links, which no build of ours makes";
  return std::nullopt;
}
}  // namespace

std::unique_ptr<NavMesh> NavMesh::FromTileData(const unsigned char* data, std::size_t size,
                                               const NavMeshSettings& settings, std::string& error) {
  // Detour takes the size as an int, so anything larger is refused before the cast below.
  if (size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    error = "no mesh data";
    return nullptr;
  }
  if (std::optional<std::string> fault = TileFault(data, size)) {
    error = *fault;
    return nullptr;
  }
  // The mesh will free its tile with dtFree and also writes links into it, so it gets a dtAlloc
  // copy and the caller keeps its own bytes.
  auto* copy = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
  if (!copy) {
    error = "out of memory for the mesh";
    return nullptr;
  }
  std::memcpy(copy, data, size);
  std::unique_ptr<NavMesh> m = FromDetourData(copy, static_cast<int>(size), settings, error);
  if (m) m->baked_ = true;
  return m;
}

// Points into the mesh's own memory, so it is valid only while this NavMesh lives. Together with
// tileSize it gives the bytes FromTileData takes.
const unsigned char* NavMesh::tileData() const {
  const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh_)->getTile(0);
  return tile ? tile->data : nullptr;
}

std::size_t NavMesh::tileSize() const {
  const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh_)->getTile(0);
  return tile && tile->data ? static_cast<std::size_t>(tile->dataSize) : 0;
}

namespace {
/// FNV-1a over the bytes of what a build reads.
struct KeyHash {
  std::uint64_t h = 14695981039346656037ull;
  void Bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  // Hashes the raw bytes, so T must have no padding or pointers; otherwise equal values could give
  // different keys.
  template <class T>
  void Value(const T& v) {
    Bytes(&v, sizeof v);
  }
  template <class T>
  void Vector(const std::vector<T>& v) {
    // The length goes in first so that elements moving between adjacent vectors change the key:
    // {1, 2}, {3} must differ from {1}, {2, 3}.
    Value(v.size());
    Bytes(v.data(), v.size() * sizeof(T));
  }
};
}  // namespace

// Depends on the order of the geometry as well as its content. It covers the inputs of Build and
// Detour's tile version, not the constants inside Build.
std::uint64_t NavMesh::BuildKey(const NavGeometry& g, const NavMeshSettings& s) {
  KeyHash k;
  k.Value(static_cast<int>(DT_NAVMESH_VERSION));
  for (float f : {s.agentRadius, s.agentHeight, s.agentClimb, s.maxSlope, s.cellSize, s.cellHeight}) k.Value(f);
  k.Vector(g.verts);
  k.Vector(g.tris);
  k.Vector(g.walkable);
  k.Value(g.volumes.size());
  for (const NavGeometry::Volume& v : g.volumes) {
    k.Vector(v.footprint);
    k.Value(v.minY);
    k.Value(v.maxY);
  }
  return k.h;
}

// Leaves onMesh and poly untouched when it returns false. Only the horizontal reach grows; the
// vertical one stays at the agent's height or the climb, whichever is larger.
bool NavMesh::Snap(const glm::vec3& p, glm::vec3& onMesh, std::uint32_t* poly, float maxReach) const {
  const float climb = std::max(settings_.agentClimb, settings_.cellHeight * 2);
  // Near boxes first, so a point beside a low floor does not snap to a roof above it.
  for (float reach = std::max(settings_.agentRadius * 2, settings_.cellSize * 2);; reach *= 4) {
    // Capping the reach makes the last round search exactly maxReach. Starting at 1 with a
    // maxReach of 10, the rounds are 1, 4 and 10.
    reach = std::min(reach, maxReach);
    const float extents[3] = {reach, std::max(settings_.agentHeight, climb), reach};
    dtPolyRef ref = 0;
    float nearest[3];
    const float at[3] = {p.x, p.y, p.z};
    // Detour reports success with a zero reference when the box holds no polygon, so both have to
    // be tested.
    if (dtStatusSucceed(query_->findNearestPoly(at, extents, filter_.get(), &ref, nearest)) && ref) {
      onMesh = {nearest[0], nearest[1], nearest[2]};
      if (poly) *poly = ref;
      return true;
    }
    if (reach >= maxReach) return false;
  }
}

NavPath NavMesh::FindPath(const glm::vec3& from, const glm::vec3& to) const {
  NavPath out;
  glm::vec3 start, end;
  std::uint32_t startRef = 0, endRef = 0;
  if (!Snap(from, start, &startRef)) return out;
  if (!Snap(to, end, &endRef)) {
    out.status = NavPathStatus::NoEnd;
    out.corners = {start};
    return out;
  }
  // The corridor is limited to kMaxPathPolygons; a longer one is cut short and so comes out as
  // Partial.
  std::vector<dtPolyRef> polys(kMaxPathPolygons);
  int npolys = 0;
  const float s[3] = {start.x, start.y, start.z};
  float e[3] = {end.x, end.y, end.z};
  query_->findPath(startRef, endRef, s, e, filter_.get(), polys.data(), &npolys, kMaxPathPolygons);
  if (npolys == 0) {
    out.status = NavPathStatus::Partial;
    out.corners = {start};
    return out;
  }
  // Detour returns the best corridor it found even if it falls short, so only the last polygon
  // tells whether the destination was reached.
  out.status = polys[static_cast<std::size_t>(npolys - 1)] == endRef ? NavPathStatus::Complete : NavPathStatus::Partial;
  // A partial path ends at the point nearest the destination on the last polygon it reached.
  if (out.status == NavPathStatus::Partial)
    query_->closestPointOnPoly(polys[static_cast<std::size_t>(npolys - 1)], e, e, nullptr);
  std::vector<float> straight(static_cast<std::size_t>(kMaxPathPolygons) * 3);
  int ncorners = 0;
  // Pulls the corridor tight into corners, including both the start and the end point. Corner
  // flags and polygon references are not needed, hence the null pointers.
  query_->findStraightPath(s, e, polys.data(), npolys, straight.data(), nullptr, nullptr, &ncorners, kMaxPathPolygons);
  out.corners.reserve(static_cast<std::size_t>(ncorners));
  for (int i = 0; i < ncorners; ++i)
    out.corners.emplace_back(straight[static_cast<std::size_t>(i) * 3], straight[static_cast<std::size_t>(i) * 3 + 1],
                             straight[static_cast<std::size_t>(i) * 3 + 2]);
  return out;
}

}  // namespace campus
