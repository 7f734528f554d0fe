#pragma once
// Baked navigation meshes: the tiles of builds made ahead of time, named by their build key, so
// that a scene whose geometry and settings match one starts with that tile instead of building
// the same mesh again. A game keeps them in its resources as BakedNavMesh.bin.
//
// File layout (little-endian): "CNAV", a format number (uint32, 1) and an entry count (uint32),
// then per entry its build key (uint64), its size (uint32) and the Detour tile bytes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/world/navmesh.h"

namespace campus {

class Engine;
class NavMeshSurface;

namespace nav_bake {

/// The resource name of a game's baked meshes.
inline constexpr const char* kResourceName = "BakedNavMesh";

struct Entry {
  std::uint64_t key = 0;
  std::string tile;
};

std::string Write(const std::vector<Entry>& entries);
/// False with a reason when `bytes` are not a baked-mesh file.
bool Read(const std::string& bytes, std::vector<Entry>& out, std::string& error);

}  // namespace nav_bake

/// The mesh for `surface` over the engine's scene as it stands: the game's baked tile of the
/// same build key when it has one, else a build. nullptr with a reason as NavMesh::Build.
std::unique_ptr<NavMesh> MakeNavMesh(const Engine& engine, const NavMeshSurface& surface, std::string& error);

}  // namespace campus
