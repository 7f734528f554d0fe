/*
 * Generates the Markdown reference of component types and splices it into a document.
 * ComponentTablesMarkdown walks the type registry, has TypeTable render each type that can be
 * built, and sorts the results into a main and a test group by the names MarkTestOnlyTypes has
 * collected, so marking has to come first. TestOnlySectionOf and ReplaceGeneratedSection work on
 * plain document text and find their place by the two generated-section markers.
 */
#include "app/lib/doc_types.h"

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/lib/json_text.h"
#include "platform/engine/engine.h"

namespace campus::app {

namespace {

// Both written into the tables and searched for by TestOnlySectionOf. Changing the text means the
// section in an already generated document is no longer found.
constexpr const char* kTestOnlyHeading = "## Test-only component types (tests/games/mini)";

// A static inside a function is built on first use, so types that register during program start
// can add names whatever order the source files are initialised in.
std::vector<std::string>& TestOnlyNames() {
  static std::vector<std::string> names;
  return names;
}

// A bare "|" would end a Markdown table cell, even inside backticks, so "a|b" is written as
// "a\|b".
std::string Cell(std::string s) {
  std::string out;
  for (char c : s) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

const char* ArgKindName(ArgKind k) {
  switch (k) {
    case ArgKind::None: return "";
    case ArgKind::Bool: return "bool";
    case ArgKind::Int: return "int";
    case ArgKind::Float: return "float";
    case ArgKind::String: return "text";
    case ArgKind::Object: return "reference";
    case ArgKind::Enum: return "enum";
    case ArgKind::Vector2: return "vector2";
    case ArgKind::Vector3: return "vector3";
    case ArgKind::Vector4: return "vector4";
    case ArgKind::Quaternion: return "rotation";
    case ArgKind::Color: return "color";
  }
  return "";
}

// Needs a type with a factory, since it builds an instance to read defaults from; the caller skips
// the others.
std::string TypeTable(const TypeInfo& t) {
  std::string md = "### `" + t.name + "`\n\n";
  if (t.base && t.base != &Component::StaticType())
    md += "Derives from `" + t.base->name + "` (a `/path:" + t.base->name + "` reference finds it).\n\n";
  // Defaults are read from a fresh instance, the way a scene file without the key leaves it.
  std::unique_ptr<Component> fresh = t.factory();
  const auto fields = t.AllFields();
  if (fields.empty()) {
    md += "No fields.\n\n";
  } else {
    md += "| field | kind | default |\n|---|---|---|\n";
    for (const FieldInfo* f : fields)
      md += "| `" + f->name + "` | " + Cell(f->codec->TypeName()) + " | `" +
            Cell(FormatJson(f->codec->ToJson(f->address(static_cast<Object*>(fresh.get()))))) + "` |\n";
    md += "\n";
  }
  auto ops = t.AllOps();
  if (!ops.empty()) {
    std::vector<std::string> names;
    for (const OpInfo* o : ops) {
      std::string kind = ArgKindName(o->argKind);
      // An operation with its own list of enum names shows the kind derived from them instead of
      // the plain "enum".
      if (o->enumNames) kind = detail::EnumKindName(*o->enumNames);
      names.push_back(o->isStatic ? "`" + t.name + "." + o->name + "(" + kind + ")` (class-level)"
                                  : "`" + o->name + "(" + kind + ")`");
    }
    // unique drops only neighbouring duplicates, so the sort must come first. Whole entries are
    // compared: the same name with two argument kinds stays listed twice.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    md += "Operations: ";
    for (std::size_t i = 0; i < names.size(); ++i) md += (i ? ", " : "") + names[i];
    md += ".\n\n";
  }
  return md;
}

}  // namespace

std::string ComponentTablesMarkdown() {
  // Component constructors may reach for the current engine.
  std::unique_ptr<Engine> own;
  // A temporary engine is made only when none is current, and it lives until the tables are done
  // because TypeTable constructs components throughout.
  if (!Engine::HasCurrent()) own = std::make_unique<Engine>();
  const auto& testOnly = TestOnlyNames();
  std::string main, tests;
  for (const TypeInfo* t : TypeRegistry::All()) {
    if (!t->factory) continue;
    const bool isTest = std::find(testOnly.begin(), testOnly.end(), t->name) != testOnly.end();
    (isTest ? tests : main) += TypeTable(*t);
  }
  std::string md = "## Component types\n\n" + main;
  if (HasTestOnlyTypes())
    md += std::string(kTestOnlyHeading) + "\n\n" +
          "These exist only in test builds (the unit tests and campus-test, which the runner's own "
          "scenarios use); games do not.\n\n" + tests;
  return md;
}

// Names add up over several calls. A repeated name does no harm, as the list is only searched and
// tested for being empty.
void MarkTestOnlyTypes(std::vector<std::string> names) {
  for (std::string& n : names) TestOnlyNames().push_back(std::move(n));
}

bool HasTestOnlyTypes() { return !TestOnlyNames().empty(); }

std::string TestOnlySectionOf(const std::string& doc) {
  const std::size_t begin = doc.find(kGeneratedBegin);
  if (begin == std::string::npos) return "";
  const std::size_t heading = doc.find(kTestOnlyHeading, begin);
  const std::size_t end = doc.find(kGeneratedEnd, begin);
  // A heading beyond the end marker is ordinary document text, not part of the generated section.
  if (heading == std::string::npos || end == std::string::npos || heading > end) return "";
  return doc.substr(heading, end - heading);
}

// Both markers are kept, so the result can be regenerated, and repeating the call with the same
// tables changes nothing. When it returns false, `out` is left untouched.
bool ReplaceGeneratedSection(const std::string& doc, const std::string& tables, std::string& out) {
  const std::size_t begin = doc.find(kGeneratedBegin);
  if (begin == std::string::npos) return false;
  const std::size_t afterBegin = begin + std::string(kGeneratedBegin).size();
  const std::size_t end = doc.find(kGeneratedEnd, afterBegin);
  if (end == std::string::npos) return false;
  out = doc.substr(0, afterBegin) + "\n\n" + tables + doc.substr(end);
  return true;
}

}  // namespace campus::app
