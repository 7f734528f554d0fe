/*
 * Turns text references into objects: a path starting with "/" is looked up in the node tree and
 * can be narrowed to a component, while "kind:name" is looked up among the assets. ResolvePath
 * splits the reference with SplitNodeRef, finds the node through FindNode and then asks it for the
 * component. A failed resolve returns nullptr and puts the cause in reason.
 */
#include "platform/scene/ref_resolver.h"

#include "platform/engine/component.h"

namespace campus {

const std::vector<std::string>& AssetKinds() {
  static const std::vector<std::string> kinds = {"sound", "sprite", "material", "mixer", "anim"};
  return kinds;
}

void SplitNodeRef(const std::string& ref, std::string& nodePath, std::string& typeName) {
  std::size_t colon = ref.rfind(':');
  // A colon separates a type only when no slash follows it: "/a:b/c" is all path, while
  // "/a/b:Door" splits into "/a/b" and "Door".
  if (colon == std::string::npos || ref.find('/', colon) != std::string::npos) {
    nodePath = ref;
    typeName.clear();
    return;
  }
  nodePath = ref.substr(0, colon);
  typeName = ref.substr(colon + 1);
}

SceneNode* NodeTreeResolver::FindNode(const std::string& path) const {
  std::string_view rest = path;
  if (rest.empty() || rest.front() != '/') return nullptr;
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  if (rest.empty()) return nullptr;
  std::size_t slash = rest.find('/');
  std::string_view first = rest.substr(0, slash);
  // Several roots may share a name: the first one holding the rest of the path wins.
  for (auto& r : roots_) {
    if (r->name != first) continue;
    if (slash == std::string_view::npos) return r.get();
    std::string_view below = rest.substr(slash + 1);
    // A trailing slash names the root itself, so "/World/" finds the same node as "/World".
    if (below.empty()) return r.get();
    if (SceneNode* n = r->Find(below)) return n;
  }
  return nullptr;
}

Object* NodeTreeResolver::ResolvePath(const std::string& path, std::string& reason) {
  if (path.empty() || path.front() != '/') {
    reason = "a node path starts with \"/\", got \"" + detail::Excerpt(path) + "\"";
    return nullptr;
  }
  std::string nodePath, typeName;
  SplitNodeRef(path, nodePath, typeName);
  SceneNode* node = FindNode(nodePath);
  if (!node) {
    reason = "no node at " + detail::Excerpt(nodePath);
    return nullptr;
  }
  // "/a:" also yields an empty type name, but its trailing colon sends it on to the type lookup
  // instead of returning the node.
  if (typeName.empty() && path.back() != ':') return node;
  const TypeInfo* type = TypeRegistry::Find(typeName);
  if (!type) {
    reason = "no component type \"" + detail::Excerpt(typeName) + "\"";
    return nullptr;
  }
  if (Component* c = node->GetComponent(*type)) return c;
  reason = "no " + typeName + " on " + detail::Excerpt(nodePath);
  return nullptr;
}

// GCC 12 at -O2 and above reports an impossible overlap in the inlined copy of
// "literal" + std::string in this function (GCC bug 105329); silenced for it only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
Object* NodeTreeResolver::ResolveAsset(const std::string& ref, std::string& reason) {
  // The first colon ends the kind, so a name may contain colons: "sound:a:b" has kind "sound" and
  // name "a:b".
  std::size_t colon = ref.find(':');
  if (colon != std::string::npos) {
    std::string kind = ref.substr(0, colon);
    for (const std::string& k : AssetKinds()) {
      if (k != kind) continue;
      if (Asset* a = assets_.Find(ref)) return a;
      reason = "no " + kind + " named \"" + detail::Excerpt(ref.substr(colon + 1)) + "\" in the game's assets";
      return nullptr;
    }
  }
  reason = "\"" + detail::Excerpt(ref) +
           "\" is neither a node reference (\"/path\", \"/path:Type\") nor an asset (\"sound:\", \"sprite:\", "
           "\"material:\", \"mixer:\", \"anim:\" and a name)";
  return nullptr;
}
#pragma GCC diagnostic pop

}  // namespace campus
