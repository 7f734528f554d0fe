/*
 * Turns script text into words and back. SplitScript hands each line to Tokenize and keeps either
 * its words or an error with its number, so one bad line does not hide the next. Untokenize puts
 * the quotes and escapes back, but the original spacing and comments are gone by then.
 */
#include "app/lib/script.h"

#include <sstream>

namespace campus::app {

namespace {
// "\r" counts as a blank because getline cuts only at "\n", so a script with CRLF line ends splits
// the same way.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
}  // namespace

// On failure `out` still holds the words before the bad one; on success `reason` is left as it
// was.
bool Tokenize(const std::string& line, std::vector<Token>& out, std::string& reason) {
  out.clear();
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n) {
    if (IsBlank(line[i])) {
      ++i;
      continue;
    }
    // Reached only where a word would begin, so `a #b` ends after `a` while `a#b` stays one word.
    if (line[i] == '#') break;
    Token t;
    if (line[i] == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < n) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\') {
          // A backslash as the last character leaves `closed` false, so it is reported as an
          // unclosed text.
          if (i >= n) break;
          char e = line[i++];
          if (e != '"' && e != '\\') {
            reason = std::string("unknown escape \\") + e + " in a text (only \\\" and \\\\)";
            return false;
          }
          t.text += e;
          continue;
        }
        t.text += c;
      }
      if (!closed) {
        reason = "a text is not closed with \"";
        return false;
      }
      if (i < n && !IsBlank(line[i]) && line[i] != '#') {
        reason = "a text must be followed by a blank";
        return false;
      }
    } else if (line[i] == '[' || line[i] == '{') {
      // A JSON array or object: one word up to its balanced closing bracket, blanks and
      // quoted strings included.
      int depth = 0;
      // Brackets inside a JSON string must not change the depth: `["]"]` ends at its second `]`.
      bool inString = false;
      while (i < n) {
        char c = line[i++];
        t.text += c;
        if (inString) {
          // The escape is copied whole, so `\"` does not end the string and the word stays valid
          // JSON.
          if (c == '\\' && i < n) t.text += line[i++];
          else if (c == '"') inString = false;
        } else if (c == '"') {
          inString = true;
        } else if (c == '[' || c == '{') {
          ++depth;
        } else if ((c == ']' || c == '}') && --depth == 0) {
          break;
        }
      }
      if (depth != 0 || inString) {
        reason = "a JSON value is not closed: " + t.text;
        return false;
      }
      if (i < n && !IsBlank(line[i]) && line[i] != '#') {
        reason = "a JSON value must be followed by a blank";
        return false;
      }
    } else {
      while (i < n && !IsBlank(line[i])) {
        if (line[i] == '"') {
          reason = "a \" inside the word \"" + t.text + "\" (put texts in quotes as a whole)";
          return false;
        }
        t.text += line[i++];
      }
    }
    out.push_back(std::move(t));
  }
  return true;
}

// JSON words are unquoted tokens and go out unchanged; a `from` past the end gives an empty text.
std::string Untokenize(const std::vector<Token>& tokens, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < tokens.size(); ++i) {
    if (!out.empty()) out += ' ';
    if (!tokens[i].quoted) {
      out += tokens[i].text;
      continue;
    }
    out += '"';
    for (char c : tokens[i].text) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out;
}

std::vector<ScriptLine> SplitScript(const std::string& text, std::vector<ScriptSyntaxError>& errors) {
  std::vector<ScriptLine> lines;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before splitting, so dropped blank lines still count.
    ++number;
    ScriptLine sl;
    sl.line = number;
    std::string reason;
    if (!Tokenize(line, sl.tokens, reason)) {
      errors.push_back({number, reason});
      continue;
    }
    if (!sl.tokens.empty()) lines.push_back(std::move(sl));
  }
  return lines;
}

}  // namespace campus::app
