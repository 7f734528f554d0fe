#pragma once
// Assets packed with the application, loaded by name without extension.

#include <filesystem>
#include <optional>
#include <string>

namespace campus {

/// The game's resources/ folder. "AnalyticsData" finds resources/AnalyticsData.json (or any
/// extension); "Folder/Name" looks in a subfolder.
class BundledResources {
 public:
  void SetRoot(std::filesystem::path root) { root_ = std::move(root); }
  const std::filesystem::path& root() const { return root_; }
  /// The file's bytes, or nothing when no resource has that name.
  std::optional<std::string> Load(const std::string& name) const;
  bool Exists(const std::string& name) const { return Find(name).has_value(); }

 private:
  std::optional<std::filesystem::path> Find(const std::string& name) const;
  std::filesystem::path root_;
};

}  // namespace campus
