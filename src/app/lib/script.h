#pragma once
// The scenario language's lines: one command a line, "#" comments, words separated by blanks,
// texts in double quotes with \" and \\ escapes.

#include <string>
#include <vector>

namespace campus::app {

/// One word of a line: bare, or a quoted text with its escapes resolved.
struct Token {
  std::string text;
  bool quoted = false;
  bool operator==(const Token&) const = default;
};

/// One command of a script: its line number and words.
struct ScriptLine {
  int line = 0;
  std::vector<Token> tokens;
};

/// Splits a line into words. A "#" that begins a word starts a comment to the end of the line.
/// False with a reason on an unterminated text, an unknown escape or a text run into a word.
bool Tokenize(const std::string& line, std::vector<Token>& out, std::string& reason);

/// Writes tokens back as a line: quoted texts re-escaped.
std::string Untokenize(const std::vector<Token>& tokens, std::size_t from = 0);

/// One syntax error of a script.
struct ScriptSyntaxError {
  int line;
  std::string reason;
};

/// Splits a script into its command lines (blank and comment-only lines dropped); every line
/// that cannot be split is reported.
std::vector<ScriptLine> SplitScript(const std::string& text, std::vector<ScriptSyntaxError>& errors);

}  // namespace campus::app
