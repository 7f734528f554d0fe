#include "platform/web/remote_json.h"

namespace campus {

nlohmann::json ParseRemoteJson(std::string_view body) {
  using nlohmann::json;
  bool tooDeep = false;
  // The parser reports how many containers enclose each array or object it starts; once one
  // would be nested beyond the limit everything after it is dropped at once (a deep body costs
  // no memory), and the whole document is refused afterwards.
  json::parser_callback_t limit = [&tooDeep](int depth, json::parse_event_t event, json&) {
    const bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
    if (opens && depth >= kMaxRemoteJsonDepth) tooDeep = true;
    return !tooDeep;
  };
  json doc = json::parse(body.begin(), body.end(), limit, /*allow_exceptions=*/false);
  if (tooDeep) return json(json::value_t::discarded);
  return doc;
}

}  // namespace campus
