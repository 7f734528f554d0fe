#pragma once
// Scene files ("campus-scene/1") into scenes: every node and component is built detached, every
// field is applied once all of them exist (so references may point forward in the file), and
// only a scene without any error is attached to the engine. A bad file never loads half.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/node.h"
#include "platform/engine/reflect.h"

namespace campus {

class Engine;

/// How deep a scene or manifest document may nest its arrays and objects.
inline constexpr int kMaxDocumentDepth = 128;

/// Parses JSON text. On failure `error` reads "FILE: parse error at line L, column C: ...".
bool ParseJsonText(std::string_view text, const std::string& fileLabel, json& out, std::string& error);

/// Checks what every document must satisfy before it is read: nesting at most
/// kMaxDocumentDepth deep, and every number finite and within ±9.2e18 (so that no field of
/// any type can be handed a value it cannot hold). `error` is "JSON.PATH: reason".
bool CheckDocumentLimits(const json& doc, std::string& error);

/// Builds the scene a document describes into detached root trees (file order), resolving
/// references against those trees and the engine's assets, and layer names against the
/// engine's layerNames. Nothing is attached. On failure `roots` is left empty and `error`
/// reads "FILE: JSON.PATH: reason", e.g.
/// "scenes/main.json: nodes[3].components[0].bgSound: no node at /Audio/Musik".
bool BuildSceneTrees(Engine& engine, const json& doc, const std::string& fileLabel,
                     std::vector<std::unique_ptr<SceneNode>>& roots, std::string& error);

/// BuildSceneTrees, then attaches the roots to the live scene at once (a scene load).
bool LoadSceneDocument(Engine& engine, const json& doc, const std::string& fileLabel, std::string& error);

}  // namespace campus
