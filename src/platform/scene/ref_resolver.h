#pragma once
// Resolves the references written in scene files and scenarios against a set of node trees
// (a scene being built, or the live scene) and the game's assets.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/node.h"
#include "platform/engine/reflect.h"

namespace campus {

/// "/A/B" names a node by its absolute path from the scene root; "/A/B:Type" names the first
/// component on that node whose type is (or derives from) Type; "sound:", "sprite:",
/// "material:", "mixer:" and "anim:" followed by a name name an asset of the registry.
class NodeTreeResolver final : public RefResolver {
 public:
  NodeTreeResolver(const std::vector<std::unique_ptr<SceneNode>>& roots, const AssetRegistry& assets)
      : roots_(roots), assets_(assets) {}

  Object* ResolvePath(const std::string& path, std::string& reason) override;
  Object* ResolveAsset(const std::string& ref, std::string& reason) override;

  /// The node at an absolute path "/A/B" (no ":Type"), or nullptr.
  SceneNode* FindNode(const std::string& path) const;

 private:
  const std::vector<std::unique_ptr<SceneNode>>& roots_;
  const AssetRegistry& assets_;
};

/// The asset kinds a reference may name, as written before the colon.
const std::vector<std::string>& AssetKinds();

/// Splits "/A/B:Type" into "/A/B" and "Type" (type empty when there is none). A colon belongs
/// to the type only when no "/" follows it, so node names may contain colons.
void SplitNodeRef(const std::string& ref, std::string& nodePath, std::string& typeName);

}  // namespace campus
