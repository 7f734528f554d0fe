/*
 * Turns a resource name into file contents: Load asks Find for a path below root_, then reads that
 * file whole in binary mode, and either step reports failure as an empty optional.
 */
#include "platform/engine/resources.h"

#include <fstream>
#include <sstream>

namespace campus {

std::optional<std::filesystem::path> BundledResources::Find(const std::string& name) const {
  namespace fs = std::filesystem;
  if (root_.empty() || name.empty() || name.find("..") != std::string::npos) return std::nullopt;
  fs::path rel(name);
  fs::path dir = root_ / rel.parent_path();
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return std::nullopt;
  // Directory order is not stable; pick the lexically first match for determinism.
  std::optional<fs::path> best;
  for (auto& entry : fs::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file()) continue;
    // The stem test lets "Folder/Name" match Folder/Name.json, while the filename test accepts a
    // name that already spells out its extension.
    if (entry.path().stem() == rel.filename() || entry.path().filename() == rel.filename())
      if (!best || entry.path() < *best) best = entry.path();
  }
  return best;
}

std::optional<std::string> BundledResources::Load(const std::string& name) const {
  auto path = Find(name);
  if (!path) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace campus
