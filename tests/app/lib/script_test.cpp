// The scenario language's words: blanks, quoted texts with escapes, comments, and malformed lines.

#include "app/lib/script.h"

#include <gtest/gtest.h>

namespace campus::app {
namespace {

// Checks how a scenario line is cut into tokens, how tokens are written back, and how a whole
// script is split into numbered lines. W makes an expected bare word and Q an expected quoted
// text, told apart by the flag. Tokenize returns false and gives a reason for a bad line, while
// SplitScript collects such lines as errors and carries on.
Token W(std::string s) { return {std::move(s), false}; }
Token Q(std::string s) { return {std::move(s), true}; }

// A # opens a comment only at the start of a word, so #FF0000 is dropped but a#b is kept. A JSON
// value stays one token despite its blanks, and brackets inside its strings do not close it.
TEST(Tokenize, SplitsWordsTextsAndComments) {
  struct Case {
    std::string line;
    std::vector<Token> tokens;
  } cases[] = {
      {"", {}},
      {"   # only a comment", {}},
      {"press /Canvas/Play", {W("press"), W("/Canvas/Play")}},
      {"  wait\t0.5  ", {W("wait"), W("0.5")}},
      {R"(expect text /A "Hello world")", {W("expect"), W("text"), W("/A"), Q("Hello world")}},
      {R"(setkey K "say \"hi\" \\ bye")", {W("setkey"), W("K"), Q(R"(say "hi" \ bye)")}},
      {R"(expect log "")", {W("expect"), W("log"), Q("")}},
      {R"(expect log "a # b" # comment)", {W("expect"), W("log"), Q("a # b")}},
      {R"(call "/Main Menu/Play" x.y)", {W("call"), Q("/Main Menu/Play"), W("x.y")}},
      {"set /A T.color #FF0000", {W("set"), W("/A"), W("T.color")}},
      {"set /A T.code a#b", {W("set"), W("/A"), W("T.code"), W("a#b")}},
      {"frames 3\r", {W("frames"), W("3")}},
      {R"(expect field /A T.v == [1, 2] # c)", {W("expect"), W("field"), W("/A"), W("T.v"), W("=="), W("[1, 2]")}},
      {R"(set /A T.e [{"op": "a b]", "arg": "\"}"}])", {W("set"), W("/A"), W("T.e"), W(R"([{"op": "a b]", "arg": "\"}"}])")}},
  };
  for (auto& c : cases) {
    std::vector<Token> got;
    std::string reason;
    ASSERT_TRUE(Tokenize(c.line, got, reason)) << c.line << ": " << reason;
    EXPECT_EQ(got, c.tokens) << c.line;
  }
}

// A closing quote or bracket must be followed by a blank or the end of the line, and a brace
// within a JSON string closes nothing.
TEST(Tokenize, RejectsMalformedTexts) {
  struct Case {
    std::string line, reason;
  } cases[] = {
      {R"(expect log "open)", R"(a text is not closed with ")"},
      {R"(expect log "ends in \)", R"(a text is not closed with ")"},
      {R"(expect log "tab \t")", R"(unknown escape \t in a text (only \" and \\))"},
      {R"(expect log "a"b)", "a text must be followed by a blank"},
      {R"(expect log a"b")", R"(a " inside the word "a" (put texts in quotes as a whole))"},
      {R"(set /A T.v [1, 2)", "a JSON value is not closed: [1, 2"},
      {R"(set /A T.v {"a": "}")", R"(a JSON value is not closed: {"a": "}")"},
      {R"(set /A T.v [1]x)", "a JSON value must be followed by a blank"},
  };
  for (auto& c : cases) {
    std::vector<Token> got;
    std::string reason;
    EXPECT_FALSE(Tokenize(c.line, got, reason)) << c.line;
    EXPECT_EQ(reason, c.reason) << c.line;
  }
}

TEST(Tokenize, UntokenizeWritesTextsBackEscaped) {
  std::vector<Token> t = {W("expect"), W("text"), W("/A"), Q(R"(a "b" \c)")};
  // The 1 leaves out the first token, so expect is missing from the result.
  EXPECT_EQ(Untokenize(t, 1), R"(text /A "a \"b\" \\c")");
  std::vector<Token> again;
  std::string reason;
  // Reading the written line again must give the same tokens, which fails if quotes or backslashes
  // are not escaped.
  ASSERT_TRUE(Tokenize(Untokenize(t), again, reason));
  EXPECT_EQ(again, t);
}

TEST(SplitScript, KeepsLineNumbersAndReportsEveryBadLine) {
  std::vector<ScriptSyntaxError> errors;
  auto lines = SplitScript("# header\n\nwait 1\nexpect log \"x\nframes 2\nexpect log \"y\n", errors);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].line, 3);
  EXPECT_EQ(lines[1].line, 5);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].line, 4);
  EXPECT_EQ(errors[1].line, 6);
}

}  // namespace
}  // namespace campus::app
