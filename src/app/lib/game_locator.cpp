#include "app/lib/game_locator.h"

#include <algorithm>
#include <cstdlib>

namespace campus::app {

namespace fs = std::filesystem;

namespace {
bool IsGameFolder(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p / "game.json", ec);
}
}  // namespace

fs::path ExecutableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

fs::path SourceTreeRoot() {
  // The build names the source tree it was configured from (not __FILE__, which a compiler cache
  // may rewrite to a relative path).
  fs::path root(CAMPUS_SOURCE_DIR);
  if (!root.is_absolute()) return {};
  return root;
}

std::vector<fs::path> BundledGameCandidates() {
  std::vector<fs::path> out;
  if (const char* dir = std::getenv("CAMPUS_CONTENT_DIR"); dir && *dir) out.push_back(fs::path(dir) / "campus");
  const fs::path exeDir = ExecutableDir();
  if (!exeDir.empty()) {
    for (fs::path d = exeDir;; d = d.parent_path()) {
      out.push_back(d / "content" / "campus");
      if (d == d.parent_path()) break;
    }
    out.push_back(exeDir.parent_path() / "share" / "campus" / "content" / "campus");
  }
  if (fs::path root = SourceTreeRoot(); !root.empty()) out.push_back(root / "content" / "campus");
  // Keep the first of equal places (a build folder inside the source tree finds it twice).
  std::vector<fs::path> unique;
  for (fs::path& p : out)
    if (std::find(unique.begin(), unique.end(), p.lexically_normal()) == unique.end()) unique.push_back(p.lexically_normal());
  return unique;
}

std::optional<fs::path> FindBundledGame(std::vector<fs::path>* tried) {
  for (const fs::path& c : BundledGameCandidates()) {
    if (tried) tried->push_back(c);
    if (IsGameFolder(c)) return c;
  }
  return std::nullopt;
}

fs::path ResolveGameFolder(const std::string& name) {
  fs::path p(name);
  if (p.is_absolute()) return p;
  std::error_code ec;
  if (fs::exists(p, ec)) return p;
  if (fs::path root = SourceTreeRoot(); !root.empty() && fs::exists(root / p, ec)) return root / p;
  return p;
}

}  // namespace campus::app
