/*
 * Finds what a player means by a loosely typed name. The query and the candidates both go through
 * NormalizeName, and MatchName then tries three rules from strict to loose, stopping at the first
 * that hits. The result holds indices into the caller's list, so they mean something only while
 * that list keeps its order.
 */
#include "app/lib/label_match.h"

#include <cctype>

namespace campus::app {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '_' || c == '\n' || c == '\r'; }

/// Whether `query` begins a word of `name` (both normalized): at the start or after a blank or
/// a punctuation mark ("office" in "principal's office", "gate" in "north-gate").
bool StartsSomeWord(const std::string& name, const std::string& query) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const bool wordStart = i == 0 || !std::isalnum(static_cast<unsigned char>(name[i - 1]));
    if (wordStart && std::isalnum(static_cast<unsigned char>(name[i])) && name.compare(i, query.size(), query) == 0)
      return true;
  }
  return false;
}

}  // namespace

std::string NormalizeName(std::string_view s) {
  std::string out;
  bool pendingBlank = false;
  for (char c : s) {
    if (IsBlank(c)) {
      // A blank is held back until another character follows, so "  North__Gate " becomes "north
      // gate" with nothing at either end.
      pendingBlank = !out.empty();
      continue;
    }
    if (pendingBlank) out += ' ';
    pendingBlank = false;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

NameMatch MatchName(std::string_view query, const std::vector<std::string>& names) {
  NameMatch m;
  const std::string q = NormalizeName(query);
  // An empty query would otherwise count as the start of every name.
  if (q.empty()) return m;
  std::vector<std::string> normal;
  normal.reserve(names.size());
  for (const std::string& n : names) normal.push_back(NormalizeName(n));
  // With "Gate" and "Gate House", the query "gate" gives just the first name: the exact rule hits,
  // so the prefix rule is not tried.
  for (int rule = 0; rule < 3 && m.indices.empty(); ++rule) {
    for (std::size_t i = 0; i < normal.size(); ++i) {
      const std::string& n = normal[i];
      const bool hit = rule == 0 ? n == q : rule == 1 ? n.compare(0, q.size(), q) == 0 : StartsSomeWord(n, q);
      if (hit) m.indices.push_back(i);
    }
  }
  return m;
}

std::string ListChoices(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
    out += "\"" + names[i] + "\"";
  }
  return out;
}

}  // namespace campus::app
