#pragma once
// How a player names things in the terminal game: buttons by their label, places by their name,
// without caring about case, spacing or the rest of a long name.

#include <string>
#include <string_view>
#include <vector>

namespace campus::app {

/// Lower case, blanks trimmed and runs of blanks (and underscores) made one space.
std::string NormalizeName(std::string_view s);

/// What a query matched among a list of names.
struct NameMatch {
  /// Indices of the matching names, in list order: one for a clear match, several when the
  /// query is ambiguous, none when nothing matched.
  std::vector<std::size_t> indices;
  bool unique() const { return indices.size() == 1; }
  bool none() const { return indices.empty(); }
};

/// Matches `query` against `names`, case-insensitively. The first rule that matches anything
/// decides: the whole name; the start of the name; the start of any word of the name ("quad"
/// finds "The Quad", "office" finds "Principal's Office"). A query is never matched inside a word.
NameMatch MatchName(std::string_view query, const std::vector<std::string>& names);

/// "a", "a or b", "a, b or c": the names for a message listing choices, each in double quotes.
std::string ListChoices(const std::vector<std::string>& names);

}  // namespace campus::app
