/*
 * Stores ready-made navigation tiles in one byte string and finds the one that fits a scene. Write
 * and Read mirror each other over the same integer helpers, so a layout change has to touch both
 * of them and kFormat. MakeNavMesh gathers the scene's geometry, looks for an entry under the same
 * build key and otherwise builds, so an unreadable or outdated bake leads to a slower start rather
 * than a failure.
 */
#include "platform/world/navmesh_bake.h"

#include <cstring>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/world/nav_surface.h"

namespace campus {

namespace nav_bake {

namespace {

constexpr char kMagic[4] = {'C', 'N', 'A', 'V'};
constexpr std::uint32_t kFormat = 1;

// T must be an integer type. Shifting the low byte out first gives the same file on any machine:
// the uint32 1 becomes 01 00 00 00.
template <class T>
void Put(std::string& out, T v) {
  for (std::size_t i = 0; i < sizeof v; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Leaves `at` and `v` untouched when too few bytes remain. `at` must not be past the end of `in`,
// or the unsigned subtraction wraps and the length test passes.
template <class T>
bool Take(const std::string& in, std::size_t& at, T& v) {
  if (in.size() - at < sizeof v) return false;
  v = 0;
  for (std::size_t i = 0; i < sizeof v; ++i) v |= static_cast<T>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  at += sizeof v;
  return true;
}

}  // namespace

// One entry with a 100-byte tile gives 124 bytes: 12 of header, 12 of key and size, then the tile.
std::string Write(const std::vector<Entry>& entries) {
  std::string out(kMagic, sizeof kMagic);
  Put(out, kFormat);
  Put(out, static_cast<std::uint32_t>(entries.size()));
  for (const Entry& e : entries) {
    Put(out, e.key);
    Put(out, static_cast<std::uint32_t>(e.tile.size()));
    out += e.tile;
  }
  return out;
}

bool Read(const std::string& bytes, std::vector<Entry>& out, std::string& error) {
  out.clear();
  std::size_t at = sizeof kMagic;
  std::uint32_t format = 0, count = 0;
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    error = "not a baked navigation mesh file (no CNAV mark)";
    return false;
  }
  if (!Take(bytes, at, format) || format != kFormat) {
    error = "baked navigation mesh format " + std::to_string(format) + ", this build reads " + std::to_string(kFormat);
    return false;
  }
  if (!Take(bytes, at, count)) {
    error = "baked navigation mesh file ends in its header";
    return false;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    Entry e;
    std::uint32_t size = 0;
    // The size is compared with the bytes left instead of being added to `at`, so a huge value
    // cannot overflow. The tests run in file order, each relying on the one before.
    if (!Take(bytes, at, e.key) || !Take(bytes, at, size) || bytes.size() - at < size) {
      error = "baked navigation mesh file ends inside entry " + std::to_string(i + 1) + " of " + std::to_string(count);
      out.clear();
      return false;
    }
    e.tile = bytes.substr(at, size);
    at += size;
    out.push_back(std::move(e));
  }
  return true;
}

}  // namespace nav_bake

std::unique_ptr<NavMesh> MakeNavMesh(const Engine& engine, const NavMeshSurface& surface, std::string& error) {
  const NavGeometry geometry = CollectNavGeometry(engine, surface);
  const NavMeshSettings settings = surface.settings();
  if (std::optional<std::string> file = engine.resources.Load(nav_bake::kResourceName)) {
    const std::uint64_t key = NavMesh::BuildKey(geometry, settings);
    std::vector<nav_bake::Entry> entries;
    // Trouble with the bake goes to `why` and the log; `error` is left to the build at the end.
    std::string why;
    if (!nav_bake::Read(*file, entries, why)) {
      Log::Warning("resources/" + std::string(nav_bake::kResourceName) + ": " + why + "; the navigation mesh is built");
    } else {
      for (std::size_t i = 0; i < entries.size(); ++i) {
        const nav_bake::Entry& e = entries[i];
        if (e.key != key) continue;
        if (auto mesh = NavMesh::FromTileData(reinterpret_cast<const unsigned char*>(e.tile.data()), e.tile.size(),
                                              settings, why)) {
          return mesh;
        }
        Log::Warning("resources/" + std::string(nav_bake::kResourceName) + ": entry " + std::to_string(i + 1) + ": " +
                     why + "; the navigation mesh is built");
      }
    }
  }
  return NavMesh::Build(geometry, settings, error);
}

}  // namespace campus
