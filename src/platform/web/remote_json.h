#pragma once
// Reading JSON documents that came from a server. A remote document is outside input of any
// shape: besides text that is not JSON, one nested without end would exhaust the stack of every
// recursive walk over it (printing it, comparing it), so it is refused as not a document.

#include <string_view>

#include <nlohmann/json.hpp>

namespace campus {

/// How deep a remote document may nest its arrays and objects.
inline constexpr int kMaxRemoteJsonDepth = 128;

/// The document the body holds; a discarded value (`is_discarded()`) when the body is not JSON
/// or nests deeper than kMaxRemoteJsonDepth.
nlohmann::json ParseRemoteJson(std::string_view body);

}  // namespace campus
