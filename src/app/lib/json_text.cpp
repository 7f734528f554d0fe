/*
 * Renders JSON values as a single line by walking arrays and objects itself, so that floats at any
 * depth reach FormatNumber instead of the library's own number output.
 */
#include "app/lib/json_text.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace campus::app {

std::string FormatNumber(double d) {
  // JSON has no infinity or NaN; the library writes null for them.
  if (!std::isfinite(d)) return json(d).dump();
  char buf[64];
  // 0.1f widened to double equals its own float and prints as 0.1 by the float branch; the plain
  // double 0.1 does not and takes the double branch.
  const float f = static_cast<float>(d);
  std::to_chars_result r = static_cast<double>(f) == d ? std::to_chars(buf, buf + sizeof buf, f)
                                                      : std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

std::string FormatJson(const json& j) {
  switch (j.type()) {
    case json::value_t::number_float: return FormatNumber(j.get<double>());
    case json::value_t::array: {
      std::string out = "[";
      for (std::size_t i = 0; i < j.size(); ++i) out += (i ? ", " : "") + FormatJson(j[i]);
      return out + "]";
    }
    case json::value_t::object: {
      std::string out = "{";
      bool first = true;
      for (auto it = j.begin(); it != j.end(); ++it) {
        out += (first ? "" : ", ") + json(it.key()).dump() + ": " + FormatJson(it.value());
        first = false;
      }
      return out + "}";
    }
    default: return j.dump();
  }
}

}  // namespace campus::app
