/*
 * Runs scenario scripts against the game and reports which expectations held. A line is split into
 * tokens, and Dispatch looks up its first word in a table of handlers; each handler runs once dry,
 * checking only the form of its arguments, and then for real. The engine is created by the first
 * command that needs it, through Need and Start, so the game and the store have to be chosen
 * before that. Handlers return an R and leave its reason in error, got or skipped, which Execute
 * turns into printed text, counts and a LineOutcome. RunScript checks a whole script dry before
 * its first line runs, while RunLine takes a single line.
 */
#include "app/lib/scenario_runner.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <cmath>
#include <map>
#include <random>
#include <unistd.h>
#include <ostream>

#include "app/lib/analytics_bridge.h"
#include "app/lib/game_locator.h"
#include "app/lib/json_text.h"
#include "app/lib/player_lookup.h"
#include "app/lib/race_driver.h"
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"
#include "platform/packages/vehicle.h"
#include "platform/scene/game.h"
#include "platform/scene/ref_resolver.h"
#include "platform/web/services_server.h"
#include "platform/web/web_request.h"

namespace campus::app {

namespace {

// Floats read back as doubles are not exact: 0.1 stored as a float reads 0.100000001..., which
// must still equal a written 0.1.
constexpr double kFieldTolerance = 1e-4;
constexpr double kTimeScaleTolerance = 1e-6;
constexpr float kPositionTolerance = 0.01f;
// Bounds one command's work, and keeps the conversion of a frame count from double to long long in
// range.
constexpr double kMaxFramesPerCommand = 1e8;

enum class CompareOp { Eq, Ne, Lt, Le, Gt, Ge };

// Leaves op untouched when the text is no operator.
bool ParseOp(const std::string& s, CompareOp& op) {
  static const std::pair<const char*, CompareOp> ops[] = {{"==", CompareOp::Eq}, {"!=", CompareOp::Ne},
                                                          {"<", CompareOp::Lt},  {"<=", CompareOp::Le},
                                                          {">", CompareOp::Gt},  {">=", CompareOp::Ge}};
  for (auto& [name, o] : ops)
    if (s == name) return op = o, true;
  return false;
}

bool Ordering(CompareOp op) { return op != CompareOp::Eq && op != CompareOp::Ne; }

// Values within the tolerance count as equal for every operator, so the six answers never
// contradict each other. With a tolerance of 0.0001, comparing 1 to 1.00005 makes ==, <= and >=
// hold, and !=, < and > fail.
bool CompareNumbers(double a, CompareOp op, double b, double tol) {
  const bool eq = std::fabs(a - b) <= tol;
  switch (op) {
    case CompareOp::Eq: return eq;
    case CompareOp::Ne: return !eq;
    case CompareOp::Lt: return a < b && !eq;
    case CompareOp::Le: return a < b || eq;
    case CompareOp::Gt: return a > b && !eq;
    case CompareOp::Ge: return a > b || eq;
  }
  return false;
}

// The whole text has to be a number, so "12abc" is refused, and so are infinities and NaN. The
// leading plus is skipped by hand because from_chars does not accept one.
bool ParseDouble(const std::string& s, double& out) {
  if (s.empty()) return false;
  const char* b = s.data();
  const char* e = s.data() + s.size();
  if (*b == '+') ++b;
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

// Fails when the value does not fit a long long, which lets ParseValue read such a number as a
// double instead.
bool ParseInteger(const std::string& s, long long& out) {
  if (s.empty()) return false;
  const char* b = s.data();
  const char* e = s.data() + s.size();
  if (*b == '+') ++b;
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e;
}

/// A value written in a script line.
struct Value {
  // ParseValue sets the kind and keeps the token's raw text in every case. Besides that text only
  // the member belonging to the kind has a meaning; the kinds Text, Path, Asset and Word have
  // nothing but the text.
  enum class Kind { Int, Number, Bool, Text, Path, Asset, Null, Json, Word } kind = Kind::Null;
  long long integer = 0;
  double number = 0;
  bool boolean = false;
  std::string text;
  json doc;

  json ToJson() const {
    switch (kind) {
      case Kind::Int: return integer;
      case Kind::Number: return number;
      case Kind::Bool: return boolean;
      case Kind::Null: return nullptr;
      case Kind::Json: return doc;
      // Texts, paths, asset references and bare words all become JSON strings here, so a caller
      // that must tell them apart has to look at kind.
      default: return text;
    }
  }
  bool IsNumber() const { return kind == Kind::Int || kind == Kind::Number; }
  double AsNumber() const { return kind == Kind::Int ? static_cast<double>(integer) : number; }
};

// The part before the first colon has to be a known asset kind, and at least one character must
// follow it.
bool IsAssetRef(const std::string& s) {
  std::size_t colon = s.find(':');
  if (colon == std::string::npos || colon + 1 >= s.size()) return false;
  for (const std::string& k : AssetKinds())
    if (s.compare(0, colon, k) == 0 && colon == k.size()) return true;
  return false;
}

/// Values: a number, true/false, null, a "text", a /path, an asset "kind:NAME", a JSON array
/// or object written without blanks, or a bare word (an enumeration's value name).
bool ParseValue(const Token& t, Value& v, std::string& reason) {
  // Starts from a fresh Value, so nothing of an earlier parse into the same variable remains.
  v = Value();
  v.text = t.text;
  // Quoting is tested first: a quoted "5", "true" or "/x" stays a text and is never read as a
  // number, a truth value or a path.
  if (t.quoted) return v.kind = Value::Kind::Text, true;
  const std::string& s = t.text;
  if (s == "true" || s == "false") {
    v.kind = Value::Kind::Bool;
    v.boolean = s == "true";
    return true;
  }
  if (s == "null") return v.kind = Value::Kind::Null, true;
  if (!s.empty() && s[0] == '/') return v.kind = Value::Kind::Path, true;
  if (!s.empty() && (s[0] == '[' || s[0] == '{')) {
    // With exceptions turned off, the parser returns a discarded value for malformed input, which
    // becomes an ordinary error below.
    v.doc = json::parse(s, nullptr, false);
    if (v.doc.is_discarded()) {
      reason = "not a JSON value: " + detail::Excerpt(s);
      return false;
    }
    return v.kind = Value::Kind::Json, true;
  }
  // Integers are tried before doubles, so 5 becomes an Int and 5.0 a Number. Callers rely on the
  // difference, for example when an argument is handed to an operation.
  if (ParseInteger(s, v.integer)) return v.kind = Value::Kind::Int, true;
  if (ParseDouble(s, v.number)) return v.kind = Value::Kind::Number, true;
  if (IsAssetRef(s)) return v.kind = Value::Kind::Asset, true;
  bool word = !s.empty();
  for (char c : s) word = word && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
  // A word may not start with a digit, so a mistyped number such as 12x is reported rather than
  // taken for the name of an enumeration value.
  if (word && !std::isdigit(static_cast<unsigned char>(s[0]))) return v.kind = Value::Kind::Word, true;
  reason = "not a value: " + detail::Excerpt(s) + " (a number, true/false, a \"text\" or a /path)";
  return false;
}

/// How near (metres, on the ground) `drive X Z` brings the car to its point.
constexpr float kDriveArrival = 4.f;

const char* const kHelp =
    "Commands (one a line; texts in double quotes; # starts a comment):\n"
    "  game DIR | store memory | store file PATH | seed N | fps N\n"
    "  frames N | wait SECONDS\n"
    "  press PATH | call PATH Type.op [ARG] | call Type.op [ARG] | set PATH Type.field VALUE\n"
    "  enter VOLUME [as PATH] | leave VOLUME [as PATH] | place PATH X Y Z | show PATH | hide PATH\n"
    "  drive X Z (the player's car to that point at full throttle)\n"
    "  setkey KEY INT | setkey KEY FLOAT f | setkey KEY \"TEXT\" | delkey KEY\n"
    "  relaunch | quit | pause true|false | print PATH | look | help | needs type NAME... | needs analytics\n"
    "  offline | online\n"
    "Expectations:\n"
    "  expect key KEY OP VALUE | expect nokey KEY\n"
    "  expect active PATH true|false | expect visible PATH true|false\n"
    "  expect text PATH \"T\" | expect field PATH Type.field OP VALUE | expect tag PATH \"T\"\n"
    "  expect scene N | expect timescale V | expect position PATH X Y Z\n"
    "  expect log \"T\" | expect nolog \"T\" | expect event \"E\" | expect noevent \"E\"\n"
    "  expect opened \"URL\" | expect playing PATH true|false\n"
    "  expect request \"PREFIX\" | expect norequest \"PREFIX\"\n"
    "OP is one of == != < <= > >=.\n";

// A line as echoed in a report, each word cut to a short excerpt.
std::string Echo(std::vector<Token> tokens, std::size_t from) {
  // The tokens came in by value, so shortening them leaves the caller's line whole.
  for (Token& t : tokens) t.text = detail::Excerpt(t.text);
  return Untokenize(tokens, from);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct ScenarioRunner::Impl {
  // The log is shared by the process, so the cursor starts at its present end: `expect log` does
  // not match lines written before this runner existed.
  Impl(RunnerOptions o, std::ostream& os) : options(std::move(o)), out(os), logCursor(Log::Size()) {
    if (options.dataDir.empty()) {
      // A run never touches the player's own data unless told where it lies.
      std::random_device rd;
      // The process id together with a random number keeps runs that go on at the same time in
      // separate folders.
      scratchDir = std::filesystem::temp_directory_path() /
                   ("campus-run-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
      std::error_code ec;
      std::filesystem::create_directories(scratchDir, ec);
      options.dataDir = scratchDir;
    }
  }

  ~Impl() {
    // The engine goes first: its scene provider holds the game.
    engine.reset();
    // The server stops after the engine is gone, so it is still there while the engine shuts down.
    if (services) services->Stop();
    // These two settings belong to the WebClient class, not to this runner. Without the reset, a
    // later runner or other code in the process would inherit them.
    WebClient::SetOffline(false);
    WebClient::SetSettleEachFrame(false);
    // Set only when the constructor made the folder itself, so a data folder passed in by the
    // caller is never deleted.
    if (!scratchDir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(scratchDir, ec);
    }
  }

  // Ok is a command carried out, Pass and Fail are answers of an expectation, Error means the line
  // could not be carried out, and Skip ends the script because something it needs is not there.
  enum class R { Ok, Pass, Fail, Error, Skip };

  /// One command being checked (dry) or carried out.
  struct Cmd {
    // A reference to the caller's tokens, so a Cmd must not outlive the call it was made for.
    // Indexing is unchecked: handlers test the number of words first.
    const std::vector<Token>& t;
    bool dry;
    std::size_t size() const { return t.size(); }
    const std::string& operator[](std::size_t i) const { return t[i].text; }
  };
  using Handler = R (Impl::*)(const Cmd&);

  RunnerOptions options;
  std::ostream& out;
  std::filesystem::path scratchDir;  // the data folder made for this run, if any

  // Set-up chosen before the start.
  std::string gameName;
  // Whether the store is a file at storePath or lives in memory. It is read once, when Start
  // creates the engine.
  bool fileStore = false;
  std::filesystem::path storePath;
  // Kept apart from the engine, so a seed given before the start can be applied when the engine is
  // created.
  std::optional<std::uint64_t> seed;
  // Device clock changes asked for before the game started, applied when it starts.
  std::vector<std::function<void(Device&)>> clockChanges;
  double fps = 60;

  // The session.
  std::shared_ptr<Game> game;
  // Null until Start succeeds, and null again when a start fails. Handlers may use it only after
  // Need, and not in a dry run.
  std::unique_ptr<Engine> engine;
  std::size_t logCursor;
  // The log, the events and the requests each have a cursor of their own. A positive expectation
  // moves its cursor past the match, so the next one looks only at later entries.
  std::size_t eventCursor = 0;
  std::size_t requestCursor = 0;
  // Copies the option, which works because options is declared above and is therefore initialised
  // first. The `offline` and `online` commands change this copy and leave the option alone.
  bool offline = options.offline;
  std::unique_ptr<ServicesServer> services;
  // Where each node stood before its latest `enter`, so that `leave` can put it back. A node has
  // at most one entry.
  std::vector<std::pair<Ref<SceneNode>, glm::vec3>> entered;

  int passed = 0;
  int failed = 0;
  bool quit = false;
  std::string error;    // reason of the last R::Error
  std::string got;      // what the last failed expectation found
  std::string skipped;  // reason of the last R::Skip

  // --- results

  R Err(std::string reason) {
    error = std::move(reason);
    return R::Error;
  }
  // The found text is built by the caller even when the expectation holds, so the expression
  // passed for it has to work in both cases.
  R Check(bool holds, std::string found) {
    if (holds) return R::Pass;
    got = std::move(found);
    return R::Fail;
  }
  // The count includes the command word itself: "seed N" is two words, hence a minimum and maximum
  // of 2.
  R Arity(const Cmd& c, std::size_t min, std::size_t max, const char* usage) {
    if (c.size() < min || c.size() > max) return Err(std::string("usage: ") + usage);
    return R::Ok;
  }

  // --- session

  bool Start(std::string& reason) {
    // A second call does nothing, so every command may ask for the start without knowing whether
    // it is the first to do so.
    if (engine) return true;
    namespace fs = std::filesystem;
    // A `game` line in the script beats the option; with neither, the bundled game is searched
    // for.
    const std::string name = !gameName.empty() ? gameName : options.game;
    fs::path folder;
    if (name.empty()) {
      std::vector<fs::path> tried;
      auto found = FindBundledGame(&tried);
      if (!found) {
        reason = "no bundled game content/campus (looked in";
        for (auto& p : tried) reason += " " + p.string();
        reason += ")";
        return false;
      }
      folder = *found;
    } else {
      folder = ResolveGameFolder(name);
    }
    std::string why;
    game = Game::Open(folder, why);
    if (!game) {
      reason = "cannot open the game " + folder.string() + ": " + why;
      return false;
    }
    std::unique_ptr<KeyValueStore> store;
    if (!fileStore && options.storeFile) {
      fileStore = true;
      storePath = *options.storeFile;
    }
    if (fileStore) {
      StoreOpenResult opened = OpenFileStore(storePath);
      // A store that opened with a complaint is reported but does not stop the run; the store that
      // came back is used all the same.
      if (!opened.error.empty()) {
        out << "note: " << opened.error << "\n";
        Log::Warning(opened.error);
      }
      store = std::move(opened.store);
    } else {
      store = MakeMemoryStore();
    }
    engine = std::make_unique<Engine>(std::move(store));
    engine->persistentDataPath = options.dataDir.string();
    // Seed and clock are set before the game is installed and its first scene loaded, so code
    // running during the load already sees them.
    if (seed) engine->device.Seed(*seed);
    for (const auto& change : clockChanges) change(engine->device);
    clockChanges.clear();
    game->Install(*engine);
    // The deployment's addresses have to be in place before the first scene loads, as its code may
    // read them at once.
    if (!ServeDeployment(reason)) {
      // The engine goes before the game, for the same reason as in the destructor. With both
      // cleared, the next command that needs the game tries the start again.
      engine.reset();
      game.reset();
      return false;
    }
    if (options.analyticsOut) SetAnalyticsOutput(*options.analyticsOut);
    // Taken just before the load: events of earlier runs are left out, while those sent during the
    // first scene's load can still be expected.
    eventCursor = ReceivedEventNames().size();
    if (!engine->LoadSceneNow(0, &why)) {
      reason = "cannot load build index 0: " + why;
      engine.reset();
      game.reset();
      return false;
    }
    return true;
  }

  /// The run's deployment: the served folder (unless offline), then the command line's entries.
  bool ServeDeployment(std::string& reason) {
    namespace fs = std::filesystem;
    WebClient::SetSettleEachFrame(true);
    WebClient::SetOffline(offline);
    // Request records are kept for the whole class, so whatever an earlier runner fetched lies
    // before this cursor.
    requestCursor = WebClient::Records().size();
    auto overridden = [&](const std::string& key) {
      return std::any_of(options.deploy.begin(), options.deploy.end(), [&](auto& kv) { return kv.first == key; });
    };
    const std::string folder = engine->Deployment("services");
    std::error_code ec;
    // Tests the option and not the offline member. A script that says `offline` before the start
    // still gets a server, so a later `online` has something to reach; a run started offline gets
    // none.
    if (!options.offline && !folder.empty() && fs::is_directory(game->folder() / folder, ec)) {
      services = std::make_unique<ServicesServer>(game->folder() / folder);
      std::string why;
      if (!services->Start(0, why)) {
        reason = "cannot serve " + folder + ": " + why;
        services.reset();
        return false;
      }
      // These keys all point at the one local server. Keys given on the command line are left out
      // here and filled in by the last loop.
      for (const char* key : {"TARVELO_DOT_COM", "MERIDAX_DOT_COM", "SOLQUIN_DOT_COM", "BRANTIK_DOT_COM",
                              "connectivityProbeURL"})
        if (!overridden(key)) engine->deployment[key] = services->BaseURL();
    }
    // Entries from the command line come last, so they also replace values that came with the
    // game.
    for (auto& [key, url] : options.deploy) engine->deployment[key] = url;
    return true;
  }

  // A dry run never starts the game, which is what lets a whole script be checked without side
  // effects. Handlers call this after checking their plain arguments, so a malformed line does not
  // start it either.
  R Need(const Cmd& c) {
    if (c.dry || engine) return R::Ok;
    std::string reason;
    if (!Start(reason)) return Err(reason);
    return R::Ok;
  }

  // Runs frames of equal length, 1/60 s at the default rate, and gives up at the first failed
  // scene load, leaving the remaining frames unrun.
  R Advance(long long frames) {
    const float dt = static_cast<float>(1.0 / fps);
    for (long long i = 0; i < frames; ++i) {
      const std::size_t before = Log::Size();
      engine->Tick(dt);
      // A failed load is recognised by its log line, so the entries added by this tick are
      // searched. The prefix is 19 characters long, and what follows it is the reason.
      const auto& entries = Log::Entries();
      for (std::size_t j = before; j < entries.size(); ++j)
        if (entries[j].level == LogLevel::Error && entries[j].message.rfind("Scene load failed: ", 0) == 0)
          return Err("a scene load failed: " + entries[j].message.substr(19));
    }
    return R::Ok;
  }

  // Built anew for each use, because loading a scene or running a frame can change the roots.
  NodeTreeResolver Resolver() { return NodeTreeResolver(engine->roots(), engine->assets); }
  SceneNode* Node(const std::string& path) { return Resolver().FindNode(path); }

  /// The node a command acts on; an error when there is none.
  R NodeArg(const Cmd& c, std::size_t i, SceneNode*& node) {
    // The dry run can check only the leading slash, since no scene exists yet. It then returns Ok
    // with node left as it was, so callers may not touch the node when c.dry is set.
    if (c[i].empty() || c[i][0] != '/') return Err("a node path starts with /, got " + detail::Excerpt(c[i]));
    if (c.dry) return R::Ok;
    node = Node(c[i]);
    if (!node) return Err("no node at " + detail::Excerpt(c[i]));
    return R::Ok;
  }

  // Splits at the first dot, so both parts must be non-empty and a further dot would belong to the
  // member's name.
  R TypeMember(const Cmd& c, std::size_t i, const TypeInfo*& type, std::string& member) {
    const std::string& s = c[i];
    std::size_t dot = s.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == s.size())
      return Err("expected Type.name, got " + detail::Excerpt(s));
    member = s.substr(dot + 1);
    const std::string typeName = s.substr(0, dot);
    type = TypeRegistry::Find(typeName);
    // An unknown type passes the dry run with type left null. Otherwise a script whose first line
    // is `needs type` would end in an error instead of being skipped.
    if (!type && !c.dry) return Err("no component type " + detail::Excerpt(typeName));
    return R::Ok;
  }

  /// The object of `type` on node: the node itself for SceneNode, else its first component
  /// whose type is or derives from `type`.
  Object* OnNode(SceneNode* node, const TypeInfo& type) {
    if (&type == &SceneNode::StaticType()) return node;
    return node->GetComponent(type);
  }

  R ParseArgValue(const Cmd& c, std::size_t i, Value& v) {
    std::string reason;
    if (!ParseValue(c.t[i], v, reason)) return Err(reason);
    return R::Ok;
  }

  // A quoted number is refused, so that "5" in quotes always means a text.
  R Number(const Cmd& c, std::size_t i, double& v) {
    if (c.t[i].quoted || !ParseDouble(c[i], v)) return Err("expected a number, got " + detail::Excerpt(Untokenize({c.t[i]})));
    return R::Ok;
  }
  // A number that must fit a float: positions, float keys.
  R FloatNumber(const Cmd& c, std::size_t i, double& v) {
    // Number runs first; a finite double can still be too large for a float, which is what the
    // second test catches.
    if (R r = Number(c, i, v); r != R::Ok) return r;
    std::string reason;
    if (!detail::FitsFloat(v, detail::Excerpt(c[i]), reason)) return Err(reason);
    return R::Ok;
  }
  R Whole(const Cmd& c, std::size_t i, long long& v) {
    if (c.t[i].quoted || !ParseInteger(c[i], v)) return Err("expected a whole number, got " + detail::Excerpt(Untokenize({c.t[i]})));
    return R::Ok;
  }
  R Bool(const Cmd& c, std::size_t i, bool& v) {
    if (c.t[i].quoted || (c[i] != "true" && c[i] != "false"))
      return Err("expected true or false, got " + detail::Excerpt(Untokenize({c.t[i]})));
    v = c[i] == "true";
    return R::Ok;
  }
  R Text(const Cmd& c, std::size_t i) {
    if (!c.t[i].quoted) return Err("expected a \"text\", got " + detail::Excerpt(c[i]));
    return R::Ok;
  }
  R Op(const Cmd& c, std::size_t i, CompareOp& op) {
    if (c.t[i].quoted || !ParseOp(c[i], op)) return Err("expected one of == != < <= > >=, got " + detail::Excerpt(c[i]));
    return R::Ok;
  }

// Leaves the enclosing handler with any result other than Ok, passing it on unchanged. The
// do-while makes it a single statement, so it can stand in an if with an else.
#define TRY(expr)                      \
  do {                                 \
    if (R r_ = (expr); r_ != R::Ok) return r_; \
  } while (0)

  /// What "PATH Type.member" at c[i], c[i + 1] names: the node (none in a dry run), the type
  /// and the member's name.
  struct MemberRef {
    SceneNode* node = nullptr;
    const TypeInfo* type = nullptr;
    std::string name;
  };
  R NodeMember(const Cmd& c, std::size_t i, MemberRef& m) {
    // The node is checked before the type, so a line with both wrong reports the path.
    TRY(NodeArg(c, i, m.node));
    return TypeMember(c, i + 1, m.type, m.name);
  }
  /// The object the member belongs to (see OnNode); an error naming the node's path c[i] when
  /// there is none.
  R Target(const Cmd& c, std::size_t i, const MemberRef& m, Object*& target) {
    // Only for real runs: in a dry run the node, and possibly the type, is null.
    target = OnNode(m.node, *m.type);
    if (!target) return Err("no " + m.type->name + " on " + detail::Excerpt(c[i]));
    return R::Ok;
  }

  // --- set-up commands

  R CmdGame(const Cmd& c) {
    TRY(Arity(c, 2, 2, "game DIR"));
    if (c.dry) return R::Ok;
    // Start opens the game once, so a name given later would have no effect. Opening it below is
    // only a test; the name is kept and Start opens the folder again.
    if (engine) return Err("game must come before the first command that runs the game");
    // A game that cannot be opened is an error where it is named, not only once something runs.
    const std::filesystem::path folder = ResolveGameFolder(c[1]);
    std::string why;
    if (!Game::Open(folder, why)) return Err("cannot open the game " + folder.string() + ": " + why);
    gameName = c[1];
    return R::Ok;
  }

  R CmdStore(const Cmd& c) {
    TRY(Arity(c, 2, 3, "store memory | store file PATH"));
    if (c[1] == "memory" && c.size() == 2) {
      if (c.dry) return R::Ok;
      if (engine) return Err("store must be chosen before the game starts");
      fileStore = false;
      return R::Ok;
    }
    if (c[1] == "file" && c.size() == 3) {
      if (c.dry) return R::Ok;
      if (engine) return Err("store must be chosen before the game starts");
      std::filesystem::path p(c[2]);
      fileStore = true;
      // A relative path lies under the run's data folder. When that is the scratch folder, the
      // store file disappears with it at the end of the run.
      storePath = p.is_absolute() ? p : options.dataDir / p;
      return R::Ok;
    }
    return Err("usage: store memory | store file PATH");
  }

  R CmdSeed(const Cmd& c) {
    TRY(Arity(c, 2, 2, "seed N"));
    long long n;
    TRY(Whole(c, 1, n));
    if (n < 0) return Err("a seed is not negative");
    if (c.dry) return R::Ok;
    seed = static_cast<std::uint64_t>(n);
    // Before the start the seed is only remembered; on a running game it takes effect at once, in
    // the middle of the run.
    if (engine) engine->device.Seed(*seed);
    return R::Ok;
  }

  // The device clock: `clock set UNIX_SECONDS` fixes it (it then stands still until advanced),
  // `clock advance SECONDS` moves it (negative: back), `clock zone MINUTES` sets the time zone's
  // offset east of UTC.
  R CmdClock(const Cmd& c) {
    static constexpr const char* usage = "clock set UNIX_SECONDS | clock advance SECONDS | clock zone MINUTES";
    TRY(Arity(c, 3, 3, usage));
    long long n;
    TRY(Whole(c, 2, n));
    // The change is packed as a function, so the same code serves a running engine and the waiting
    // list. Start applies waiting changes in the order of their lines, which matters when `set` is
    // followed by `advance`.
    std::function<void(Device&)> change;
    if (c[1] == "set") {
      change = [n](Device& d) { d.SetNowUnixSeconds(n); };
    } else if (c[1] == "advance") {
      change = [n](Device& d) { d.AdvanceClock(n); };
    } else if (c[1] == "zone") {
      if (n < -24 * 60 || n > 24 * 60) return Err("a time zone is at most 1440 minutes from UTC");
      change = [n](Device& d) { d.utcOffsetMinutes = static_cast<int>(n); };
    } else {
      return Err(std::string("usage: ") + usage);
    }
    if (c.dry) return R::Ok;
    if (engine) change(engine->device);
    else clockChanges.push_back(std::move(change));
    return R::Ok;
  }

  R CmdFps(const Cmd& c) {
    TRY(Arity(c, 2, 2, "fps N"));
    double n;
    TRY(Number(c, 1, n));
    // Zero would make the frame length infinite. A new rate applies to frames run afterwards: at
    // fps 50 each lasts 0.02 s.
    if (n <= 0 || n > 100000) return Err("frames per second lie in (0, 100000], got " + detail::Excerpt(c[1]));
    if (!c.dry) fps = n;
    return R::Ok;
  }

  R CmdNeeds(const Cmd& c) {
    if (c.size() == 2 && c[1] == "analytics") {
      // The dry run does not decide whether the need is met. A skip comes up only when the line is
      // reached, and then ends the script.
      if (c.dry || HasAnalyticsSdk()) return R::Ok;
      skipped = "needs the analytics SDK";
      return R::Skip;
    }
    if (c.size() >= 3 && c[1] == "type") {
      if (c.dry) return R::Ok;
      for (std::size_t i = 2; i < c.size(); ++i) {
        const TypeInfo* t = TypeRegistry::Find(c[i]);
        // A type that is registered but has no factory counts as missing too.
        if (!t || !t->factory) {
          skipped = "needs component type " + detail::Excerpt(c[i]);
          return R::Skip;
        }
      }
      return R::Ok;
    }
    return Err("usage: needs type NAME... | needs analytics");
  }

  // --- time

  R CmdOffline(const Cmd& c) {
    TRY(Arity(c, 1, 1, "offline | online"));
    if (c.dry) return R::Ok;
    // One handler serves both words. It does not start the game: the value is kept, and the start
    // hands it to WebClient again.
    offline = c[0] == "offline";
    WebClient::SetOffline(offline);
    return R::Ok;
  }

  R CmdFrames(const Cmd& c) {
    TRY(Arity(c, 2, 2, "frames N"));
    long long n;
    TRY(Whole(c, 1, n));
    // The range is tested before the game starts, so a bad count is found in the dry run. A count
    // of 0 is allowed and merely makes sure that the game has started.
    if (n < 0 || static_cast<double>(n) > kMaxFramesPerCommand) return Err("frames lie in 0..100000000, got " + detail::Excerpt(c[1]));
    TRY(Need(c));
    if (c.dry) return R::Ok;
    return Advance(n);
  }

  R CmdWait(const Cmd& c) {
    TRY(Arity(c, 2, 2, "wait SECONDS"));
    double s;
    TRY(Number(c, 1, s));
    if (s < 0) return Err("a wait is not negative");
    TRY(Need(c));
    if (c.dry) return R::Ok;
    // Part frames are rounded up: 0.01 s at 60 fps is 0.6 frames and runs 1. The small deduction
    // absorbs floating-point noise, as 0.07 s at 100 fps computes to 7.000000000000001 and would
    // otherwise run 8 frames.
    const double frames = std::ceil(s * fps - 1e-6);
    // Not checked in the dry run, because an earlier `fps` line has not been applied there and the
    // count could be wrong.
    if (frames > kMaxFramesPerCommand) return Err("a wait of more than 100000000 frames");
    return Advance(static_cast<long long>(std::max(0.0, frames)));
  }

  // --- acting on the scene

  R CmdPress(const Cmd& c) {
    TRY(Arity(c, 2, 2, "press PATH"));
    TRY(Need(c));
    SceneNode* n = nullptr;
    TRY(NodeArg(c, 1, n));
    if (c.dry) return R::Ok;
    auto* b = n->GetComponent<ButtonWidget>();
    if (!b) return Err("no ButtonWidget on " + detail::Excerpt(c[1]));
    // Press is called directly and not through a pointer, so the conditions that would keep a
    // player from pressing the button are tested here first, each with its own message.
    if (!n->activeInHierarchy()) return Err("cannot press " + detail::Excerpt(c[1]) + ": the node is not active in the hierarchy");
    if (!b->interactable) return Err("cannot press " + detail::Excerpt(c[1]) + ": the button is not interactable");
    if (!b->enabled()) return Err("cannot press " + detail::Excerpt(c[1]) + ": the button is disabled");
    b->Press();
    return R::Ok;
  }

  R CmdCall(const Cmd& c) {
    // "call Type.op [ARG]" names a class-level operation; "call PATH Type.op [ARG]" one of a
    // component (or the node) on PATH.
    const bool classLevel = c.size() >= 2 && !c.t[1].quoted && !c[1].empty() && c[1][0] != '/';
    if (classLevel) TRY(Arity(c, 2, 3, "call Type.op [ARG] | call PATH Type.op [ARG]"));
    else TRY(Arity(c, 3, 4, "call PATH Type.op [ARG]"));
    TRY(Need(c));
    const std::size_t opAt = classLevel ? 1 : 2;
    MemberRef m;
    if (classLevel) TRY(TypeMember(c, opAt, m.type, m.name));
    else TRY(NodeMember(c, 1, m));
    const TypeInfo* type = m.type;
    const std::string& op = m.name;
    // The argument, if there is one, directly follows the operation. "call Type.op 5" has its
    // operation at 1 and 3 words, "call /A Type.op 5" has it at 2 and 4 words.
    const bool hasArg = c.size() == opAt + 2;
    Value v;
    if (hasArg) TRY(ParseArgValue(c, opAt + 1, v));
    if (c.dry) return R::Ok;
    Object* target = nullptr;
    if (classLevel) {
      const OpInfo* info = type->FindOp(op);
      // A name that exists but needs an object is refused here, since this form has none to give
      // it.
      if (!info || !info->isStatic) return Err(type->name + " has no class-level operation " + detail::Excerpt(op));
    } else {
      TRY(Target(c, 1, m, target));
      // Asks the type of the object found, which may derive from the type written, so operations
      // of the derived class can be called as well.
      if (!target->GetType().FindOp(op)) return Err(target->GetType().name + " has no operation " + detail::Excerpt(op));
    }
    Arg arg;
    if (hasArg) {
      switch (v.kind) {
        case Value::Kind::Int: arg = Arg(v.integer); break;
        case Value::Kind::Number: arg = Arg(v.number); break;
        case Value::Kind::Bool: arg = Arg(v.boolean); break;
        // A null passes the default Arg, just as when no argument is written.
        case Value::Kind::Null: break;
        case Value::Kind::Path:
        case Value::Kind::Asset: {
          // Paths and assets are resolved only now, against the scene as it is when the line runs.
          NodeTreeResolver refs = Resolver();
          std::string reason;
          Object* o = v.kind == Value::Kind::Path ? refs.ResolvePath(v.text, reason) : refs.ResolveAsset(v.text, reason);
          if (!o) return Err(reason);
          arg = Arg::FromObject(o);
          break;
        }
        case Value::Kind::Json: {
          // A vector, rotation or colour: [x, y], [x, y, z], [r, g, b, a].
          NodeTreeResolver refs = Resolver();
          std::string reason;
          if (!ArgFromJson(v.doc, refs, arg, reason)) return Err(reason);
          break;
        }
        // A quoted text and a bare word both arrive as a string.
        default: arg = Arg(v.text);
      }
    }
    std::string reason;
    if (classLevel) {
      if (!InvokeStaticOp(type->name + "." + op, arg, reason)) return Err(reason);
    } else if (!InvokeOp(target, op, arg, reason)) {
      return Err(reason);
    }
    return R::Ok;
  }

  R CmdSet(const Cmd& c) {
    TRY(Arity(c, 4, 4, "set PATH Type.field VALUE"));
    TRY(Need(c));
    MemberRef m;
    TRY(NodeMember(c, 1, m));
    const std::string& field = m.name;
    Value v;
    TRY(ParseArgValue(c, 3, v));
    if (c.dry) return R::Ok;
    Object* target = nullptr;
    TRY(Target(c, 1, m, target));
    // A component's own enabled flag is not a reflected field: it goes through SetEnabled so the
    // component gets its Enabled/Disabled events, as in a scene binding.
    if (auto* comp = dynamic_cast<Component*>(target); comp && field == "enabled") {
      const json j = v.ToJson();
      if (!j.is_boolean()) return Err("enabled: expected true or false, got " + detail::Excerpt(j));
      comp->SetEnabled(j.get<bool>());
      return R::Ok;
    }
    const FieldInfo* f = target->GetType().FindField(field);
    if (!f) return Err(target->GetType().name + " has no field " + detail::Excerpt(field));
    // The codec writes directly into the object's memory at the field's address. An error names
    // the field together with the place inside the value where decoding failed.
    NodeTreeResolver refs = Resolver();
    DecodeError err;
    if (!f->codec->FromJson(f->address(target), v.ToJson(), refs, err))
      return Err(detail::Excerpt(field + err.path) + ": " + err.reason);
    return R::Ok;
  }

  // Moves a node into a volume, or back to where it stood before. No frame runs here, so a script
  // that waits for the effect has to let frames pass itself.
  R CmdEnterLeave(const Cmd& c) {
    const bool enter = c[0] == "enter";
    if (!(c.size() == 2 || (c.size() == 4 && c[2] == "as")))
      return Err(enter ? "usage: enter VOLUME [as PATH]" : "usage: leave VOLUME [as PATH]");
    TRY(Need(c));
    SceneNode* volume = nullptr;
    TRY(NodeArg(c, 1, volume));
    SceneNode* who = nullptr;
    if (c.size() == 4) TRY(NodeArg(c, 3, who));
    if (c.dry) return R::Ok;
    // Without "as PATH" the player is moved.
    if (!who) who = FindPlayer(*engine);
    if (!who)
      return Err("no player: statics_.currentPlayer names no live node and no active node is tagged \"Player\"");
    auto remembered = std::find_if(entered.begin(), entered.end(), [&](auto& e) { return e.first.Get() == who; });
    if (!enter) {
      // `leave` goes by the node alone: the volume named must exist, but it is not compared with
      // the one entered.
      if (remembered == entered.end()) return Err(who->Path() + " has not entered a volume");
      who->SetPosition(remembered->second);
      entered.erase(remembered);
      return R::Ok;
    }
    // Takes the first trigger collider on the volume or, when there is no trigger, the first
    // collider of any sort.
    Collider* collider = nullptr;
    for (Collider* col : volume->GetComponents<Collider>())
      if (!collider || (col->isTrigger && !collider->isTrigger)) collider = col;
    if (!collider) return Err("no Collider on " + detail::Excerpt(c[1]));
    const glm::vec3 before = who->position();
    // A second `enter` without a `leave` replaces the remembered place with the present one, so
    // `leave` then leads back into the first volume and not to the original spot.
    if (remembered != entered.end()) remembered->second = before;
    else entered.emplace_back(Ref<SceneNode>(who), before);
    // The collider's centre is given in the volume's own space, so it has to be transformed to
    // follow the volume's place, rotation and scale.
    who->SetPosition(volume->TransformPoint(collider->center));
    return R::Ok;
  }

  R CmdPlace(const Cmd& c) {
    TRY(Arity(c, 5, 5, "place PATH X Y Z"));
    TRY(Need(c));
    SceneNode* n = nullptr;
    TRY(NodeArg(c, 1, n));
    double xyz[3];
    // Coordinates are checked in the dry run too, including that they fit a float.
    for (int i = 0; i < 3; ++i) TRY(FloatNumber(c, 2 + i, xyz[i]));
    if (!c.dry) n->SetPosition({xyz[0], xyz[1], xyz[2]});
    return R::Ok;
  }

  R CmdDrive(const Cmd& c) {
    TRY(Arity(c, 3, 3, "drive X Z"));
    double xz[2];
    for (int i = 0; i < 2; ++i) TRY(Number(c, 1 + i, xz[i]));
    TRY(Need(c));
    if (c.dry) return R::Ok;
    VehicleController* car = VehicleController::PlayerVehicle();
    if (!car) return Err("no player's car: no active VehicleController has playerControlled set");
    // The tick hook returns nothing, so a failed load is kept here. The stop hook hands the text
    // to DriveTo, which then ends the drive before another frame.
    std::string loadError;
    DriveHooks hooks;
    hooks.tick = [&] {
      if (Advance(1) == R::Error) loadError = error;
    };
    hooks.stop = [&] { return loadError; };
    // The script gives ground coordinates only, so the target takes the car's present height.
    const glm::vec3 target(static_cast<float>(xz[0]), car->node()->position().y, static_cast<float>(xz[1]));
    const DriveResult r = DriveTo(*engine, *car, target, kDriveArrival, hooks);
    // Asked before looking at how the drive ended: a failed load may also have removed the car,
    // and the load is the cause worth reporting.
    if (!loadError.empty()) return Err(loadError);
    switch (r.end) {
      case DriveEnd::Arrived: return R::Ok;
      case DriveEnd::NoCar: return Err("the player's car went away on the way (" + r.reason + ")");
      case DriveEnd::Stopped: return Err(r.reason);
      case DriveEnd::Stuck:
      case DriveEnd::TimedOut: {
        // Gives text such as "12.3 m short after 40.1 s". A drive that ran out of time carries no
        // reason, so one is supplied below.
        char buf[96];
        std::snprintf(buf, sizeof buf, "%.1f m short after %.1f s", static_cast<double>(r.left), r.gameSeconds);
        return Err("the car did not get to " + detail::Excerpt(c[1]) + " " + detail::Excerpt(c[2]) + ": " +
                   (r.reason.empty() ? std::string("it took too long") : r.reason) + ", " + buf);
      }
    }
    return R::Ok;
  }

  R CmdShowHide(const Cmd& c) {
    TRY(Arity(c, 2, 2, c[0] == "show" ? "show PATH" : "hide PATH"));
    TRY(Need(c));
    SceneNode* n = nullptr;
    TRY(NodeArg(c, 1, n));
    if (!c.dry) n->SetActive(c[0] == "show");
    return R::Ok;
  }

  // --- store

  /// INT, FLOAT f, FLOATf, a number with a point or exponent, or "TEXT".
  R StoreValue(const Cmd& c, std::size_t i, json& v) {
    const Token& t = c.t[i];
    // The f may stand as a word of its own or be attached: "5 f", "5f" and "5.0" all give a float,
    // plain 5 gives an int.
    const bool fWord = c.size() == i + 2 && c[i + 1] == "f" && !c.t[i + 1].quoted;
    if (c.size() != i + 1 && !fWord) return Err("usage: setkey KEY INT | setkey KEY FLOAT f | setkey KEY \"TEXT\"");
    if (t.quoted) {
      if (fWord) return Err("a text takes no f");
      v = t.text;
      return R::Ok;
    }
    std::string s = t.text;
    bool isFloat = fWord;
    if (!s.empty() && (s.back() == 'f' || s.back() == 'F')) {
      s.pop_back();
      isFloat = true;
    }
    long long n;
    if (!isFloat && ParseInteger(s, n)) {
      // The parser accepts 64 bits but an int key holds 32. Without this test, the conversion to
      // int in CmdSetKey could change the value.
      if (n < INT32_MIN || n > INT32_MAX) return Err("an int key holds -2147483648..2147483647, got " + detail::Excerpt(s));
      v = n;
      return R::Ok;
    }
    double d;
    if (!ParseDouble(s, d)) return Err("expected a number or a \"text\", got " + detail::Excerpt(t.text));
    std::string reason;
    if (!detail::FitsFloat(d, detail::Excerpt(s), reason)) return Err(reason);
    // Rounded to a float first, so the JSON holds exactly the value the store will receive.
    v = static_cast<double>(static_cast<float>(d));
    return R::Ok;
  }

  R CmdSetKey(const Cmd& c) {
    if (c.size() < 3) return Err("usage: setkey KEY INT | setkey KEY FLOAT f | setkey KEY \"TEXT\"");
    json v;
    TRY(StoreValue(c, 2, v));
    TRY(Need(c));
    if (c.dry) return R::Ok;
    KeyValueStore& s = engine->Store();
    // The JSON type chosen by StoreValue picks the setter and with it the kind of the key, which
    // `expect key` reads back.
    if (v.is_string()) s.SetString(c[1], v.get<std::string>());
    else if (v.is_number_integer()) s.SetInt(c[1], v.get<int>());
    else s.SetFloat(c[1], v.get<float>());
    return R::Ok;
  }

  R CmdDelKey(const Cmd& c) {
    TRY(Arity(c, 2, 2, "delkey KEY"));
    TRY(Need(c));
    if (!c.dry) engine->Store().DeleteKey(c[1]);
    return R::Ok;
  }

  // --- application

  R CmdRelaunch(const Cmd& c) {
    TRY(Arity(c, 1, 1, "relaunch"));
    TRY(Need(c));
    if (c.dry) return R::Ok;
    // The remembered places belong to nodes of the scenes being left, so none may survive a
    // relaunch.
    entered.clear();
    std::string why;
    if (!engine->Relaunch(&why)) return Err("relaunch failed: " + why);
    // The SDK's record of received events is class-level: a relaunch may have emptied it.
    if (ReceivedEventNames().size() < eventCursor) eventCursor = 0;
    return R::Ok;
  }

  R CmdQuit(const Cmd& c) {
    TRY(Arity(c, 1, 1, "quit"));
    TRY(Need(c));
    if (c.dry) return R::Ok;
    engine->SendAppQuitting();
    // Only a flag for the caller. RunScript goes on with the next line, so a script can still
    // check what the game stored while quitting.
    quit = true;
    return R::Ok;
  }

  R CmdPause(const Cmd& c) {
    TRY(Arity(c, 2, 2, "pause true|false"));
    bool b;
    TRY(Bool(c, 1, b));
    TRY(Need(c));
    if (!c.dry) engine->SendAppPaused(b);
    return R::Ok;
  }

  R CmdPrint(const Cmd& c) {
    TRY(Arity(c, 2, 2, "print PATH"));
    TRY(Need(c));
    SceneNode* n = nullptr;
    TRY(NodeArg(c, 1, n));
    if (!c.dry) out << DumpNode(*n).dump(2) << "\n";
    return R::Ok;
  }

  R CmdLook(const Cmd& c) {
    TRY(Arity(c, 1, 1, "look"));
    TRY(Need(c));
    if (c.dry) return R::Ok;
    char time[32];
    std::snprintf(time, sizeof time, "%.2f", engine->time.time);
    out << "scene " << engine->activeSceneIndex() << ", time " << time << " s, timeScale "
        << FormatNumber(engine->timeScale()) << "\n";
    // An inactive node ends the walk for its whole subtree, so only what is active in the
    // hierarchy is listed. Texts are printed as JSON strings, which keeps line breaks and quotes
    // on one line.
    std::function<void(const SceneNode&)> walk = [&](const SceneNode& n) {
      if (!n.activeInHierarchy()) return;
      if (auto* l = n.GetComponent<TextLabel>(); l && l->enabled()) out << "  " << n.Path() << "  " << json(l->text).dump() << "\n";
      if (auto* b = n.GetComponent<ButtonWidget>(); b && b->enabled())
        out << "  " << n.Path() << "  [button" << (b->interactable ? "" : ", not interactable") << "]\n";
      for (auto& ch : n.children()) walk(*ch);
    };
    for (auto& r : engine->roots()) walk(*r);
    return R::Ok;
  }

  R CmdHelp(const Cmd& c) {
    TRY(Arity(c, 1, 1, "help"));
    // Does not call Need, so asking for help leaves the game unstarted.
    if (!c.dry) out << kHelp;
    return R::Ok;
  }

  // --- expectations

  /// Compares a value read from the game with one written in the script.
  R CompareJson(const json& actual, CompareOp op, const Value& want, double tol, bool& holds) {
    const json expected = want.ToJson();
    // An ordering between anything but two numbers is an error in the script, not a failed
    // expectation.
    if (Ordering(op) && !(actual.is_number() && expected.is_number()))
      return Err("< <= > >= compare numbers; the value is " + FormatJson(actual));
    bool eq;
    if (actual.is_number() && expected.is_number()) {
      holds = CompareNumbers(actual.get<double>(), op, expected.get<double>(), tol);
      return R::Ok;
    }
    // References need their own test, since one node or component can be written in more than one
    // way. A null reference equals no path, so == fails and != holds.
    if (want.kind == Value::Kind::Path && (actual.is_string() || actual.is_null())) {
      eq = actual.is_string() && SameReference(actual.get<std::string>(), want.text);
    } else {
      eq = JsonEqual(actual, expected, tol);
    }
    holds = op == CompareOp::Eq ? eq : !eq;
    return R::Ok;
  }

  // Applies the tolerance to numbers at any depth: with 0.0001, [1, 2.00005] equals [1, 2]. Arrays
  // must agree in length and order; objects must have the same keys. Everything else, including
  // values of different kinds, is compared exactly.
  static bool JsonEqual(const json& a, const json& b, double tol) {
    if (a.is_number() && b.is_number()) return std::fabs(a.get<double>() - b.get<double>()) <= tol;
    if (a.is_array() && b.is_array()) {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!JsonEqual(a[i], b[i], tol)) return false;
      return true;
    }
    if (a.is_object() && b.is_object()) {
      if (a.size() != b.size()) return false;
      for (auto it = a.begin(); it != a.end(); ++it)
        if (!b.contains(it.key()) || !JsonEqual(it.value(), b[it.key()], tol)) return false;
      return true;
    }
    return a == b;
  }

  /// Whether a field's reference text names what the script's /path names: the same component,
  /// or (for a plain node path) that node or a component on it.
  bool SameReference(const std::string& actual, const std::string& want) {
    NodeTreeResolver refs = Resolver();
    std::string reason;
    Object* o = refs.ResolvePath(want, reason);
    // A path that does not resolve is compared as it was written.
    const std::string canonical = o ? detail::RefToString(o) : want;
    if (actual == canonical) return true;
    // With "/UI/Panel" wanted, "/UI/Panel:Button" matches as a component on that node. The colon
    // keeps "/UI/Panel2" from matching. A path that names a component has to match exactly.
    return dynamic_cast<SceneNode*>(o) && actual.rfind(canonical + ":", 0) == 0;
  }

  R ExpectKey(const Cmd& c) {
    if (c[1] == "nokey") {
      TRY(Arity(c, 3, 3, "expect nokey KEY"));
      TRY(Need(c));
      if (c.dry) return R::Ok;
      KeyValueStore& s = engine->Store();
      auto kind = s.KindOf(c[2]);
      // The found text is built even when the key is missing. The kind is then empty, the last
      // branch is taken, and Check drops the text.
      return Check(!s.HasKey(c[2]), kind == StoreValueKind::String ? json(s.GetString(c[2])).dump()
                                    : kind == StoreValueKind::Float ? FormatNumber(s.GetFloat(c[2]))
                                                                    : std::to_string(s.GetInt(c[2])));
    }
    TRY(Arity(c, 5, 5, "expect key KEY OP VALUE"));
    CompareOp op;
    TRY(Op(c, 3, op));
    Value want;
    TRY(ParseArgValue(c, 4, want));
    if (!want.IsNumber() && want.kind != Value::Kind::Text) return Err("a key holds a number or a \"text\"");
    TRY(Need(c));
    if (c.dry) return R::Ok;
    KeyValueStore& s = engine->Store();
    auto kind = s.KindOf(c[2]);
    // A missing key fails every comparison, != included.
    if (!kind) return Check(false, "no key");
    json actual = *kind == StoreValueKind::Int     ? json(s.GetInt(c[2]))
                  : *kind == StoreValueKind::Float ? json(static_cast<double>(s.GetFloat(c[2])))
                                                   : json(s.GetString(c[2]));
    // A stored text compared with < or > counts as a failed expectation here; CompareJson would
    // report it as an error and end the script.
    if (Ordering(op) && !actual.is_number()) return Check(false, FormatJson(actual));
    bool holds = false;
    TRY(CompareJson(actual, op, want, kFieldTolerance, holds));
    return Check(holds, FormatJson(actual));
  }

  R ExpectActive(const Cmd& c) {
    TRY(Arity(c, 4, 4, "expect active|visible PATH true|false"));
    bool want;
    TRY(Bool(c, 3, want));
    TRY(Need(c));
    SceneNode* n = nullptr;
    if (c[2].empty() || c[2][0] != '/') return Err("a node path starts with /, got " + detail::Excerpt(c[2]));
    if (c.dry) return R::Ok;
    // A missing node fails the expectation whichever value was wanted, so `false` does not hold
    // for a node that does not exist.
    if (!(n = Node(c[2]))) return Check(false, "no node at " + detail::Excerpt(c[2]));
    // `active` reads the node's own switch, `visible` also needs every ancestor to be active. A
    // switched-on node inside a hidden panel is active but not visible.
    const bool is = c[1] == "active" ? n->activeSelf() : n->activeInHierarchy();
    return Check(is == want, is ? "true" : "false");
  }

  R ExpectText(const Cmd& c) {
    TRY(Arity(c, 4, 4, c[1] == "text" ? "expect text PATH \"T\"" : "expect tag PATH \"T\""));
    TRY(Text(c, 3));
    TRY(Need(c));
    if (c[2].empty() || c[2][0] != '/') return Err("a node path starts with /, got " + detail::Excerpt(c[2]));
    if (c.dry) return R::Ok;
    SceneNode* n = Node(c[2]);
    if (!n) return Check(false, "no node at " + detail::Excerpt(c[2]));
    // Tag and text must match exactly, including case and blanks.
    if (c[1] == "tag") return Check(n->tag == c[3], json(n->tag).dump());
    auto* label = n->GetComponent<TextLabel>();
    if (!label) return Check(false, "no TextLabel on " + detail::Excerpt(c[2]));
    return Check(label->text == c[3], json(label->text).dump());
  }

  R ExpectField(const Cmd& c) {
    TRY(Arity(c, 6, 6, "expect field PATH Type.field OP VALUE"));
    if (c[2].empty() || c[2][0] != '/') return Err("a node path starts with /, got " + detail::Excerpt(c[2]));
    const TypeInfo* type = nullptr;
    std::string field;
    TRY(TypeMember(c, 3, type, field));
    CompareOp op;
    TRY(Op(c, 4, op));
    Value want;
    TRY(ParseArgValue(c, 5, want));
    TRY(Need(c));
    if (c.dry) return R::Ok;
    // The enabled flag of a component is not a reflected field, so it needs a way of its own, as
    // in CmdSet.
    const bool enabledFlag = field == "enabled" && type->IsA(Component::StaticType());
    // A field the type does not have is a mistake in the script and thus an error. It is found
    // before the node is looked up, whose absence is only a failure.
    if (type != &SceneNode::StaticType() && !enabledFlag && !type->FindField(field))
      return Err(type->name + " has no field " + detail::Excerpt(field));
    SceneNode* n = Node(c[2]);
    if (!n) return Check(false, "no node at " + detail::Excerpt(c[2]));
    Object* target = OnNode(n, *type);
    if (!target) return Check(false, "no " + type->name + " on " + detail::Excerpt(c[2]));
    json actual;
    // A type that does reflect a field called enabled is read through that field.
    if (enabledFlag && !target->GetType().FindField(field)) {
      actual = static_cast<Component*>(target)->enabled();
    } else {
      const FieldInfo* f = target->GetType().FindField(field);
      if (!f) return Err(target->GetType().name + " has no field " + detail::Excerpt(field));
      actual = f->codec->ToJson(f->address(target));
    }
    bool holds = false;
    TRY(CompareJson(actual, op, want, kFieldTolerance, holds));
    return Check(holds, FormatJson(actual));
  }

  R ExpectScene(const Cmd& c) {
    const bool isScene = c[1] == "scene";
    if (c.size() != 3 && c.size() != 4)
      return Err(isScene ? "usage: expect scene [OP] N" : "usage: expect timescale [OP] V");
    // The operator may be left out: "expect scene 2" means "expect scene == 2". The number is the
    // last word in both forms.
    CompareOp op = CompareOp::Eq;
    if (c.size() == 4) TRY(Op(c, 2, op));
    double want;
    TRY(Number(c, c.size() - 1, want));
    TRY(Need(c));
    if (c.dry) return R::Ok;
    const double is = isScene ? engine->activeSceneIndex() : engine->timeScale();
    // Scene indexes are whole and compared exactly; the time scale gets a small tolerance.
    return Check(CompareNumbers(is, op, want, isScene ? 0 : kTimeScaleTolerance), FormatNumber(is));
  }

  R ExpectPosition(const Cmd& c) {
    TRY(Arity(c, 6, 6, "expect position PATH X Y Z"));
    if (c[2].empty() || c[2][0] != '/') return Err("a node path starts with /, got " + detail::Excerpt(c[2]));
    double xyz[3];
    for (int i = 0; i < 3; ++i) TRY(Number(c, 3 + i, xyz[i]));
    TRY(Need(c));
    if (c.dry) return R::Ok;
    SceneNode* n = Node(c[2]);
    if (!n) return Check(false, "no node at " + detail::Excerpt(c[2]));
    const glm::vec3 p = n->position();
    bool holds = true;
    // Each axis may be off by 0.01 on its own; the distance as a whole is not measured.
    for (int i = 0; i < 3; ++i) holds = holds && std::fabs(p[i] - xyz[i]) <= kPositionTolerance;
    return Check(holds, FormatNumber(p.x) + " " + FormatNumber(p.y) + " " + FormatNumber(p.z));
  }

  /// `expect log|nolog|event|noevent "T"`: lines after the cursor; a match moves it past the line.
  R ExpectLine(const Cmd& c) {
    TRY(Arity(c, 3, 3, "expect log|nolog|event|noevent \"T\""));
    TRY(Text(c, 2));
    TRY(Need(c));
    if (c.dry) return R::Ok;
    const bool isLog = c[1] == "log" || c[1] == "nolog";
    const bool negative = c[1] == "nolog" || c[1] == "noevent";
    std::vector<std::string> lines;
    if (isLog)
      for (const LogEntry& e : Log::Entries()) lines.push_back(e.message);
    else
      lines = ReceivedEventNames();
    // A reference, so the move after a match is kept for the next expectation. With lines A, B, A,
    // expecting A twice matches the first and the third line; B then fails, as it lies before the
    // cursor.
    std::size_t& cursor = isLog ? logCursor : eventCursor;
    // The record may have become shorter since the last look.
    if (cursor > lines.size()) cursor = lines.size();
    const char* what = isLog ? "log line" : "event";
    for (std::size_t i = cursor; i < lines.size(); ++i) {
      if (lines[i] != c[2]) continue;
      if (negative) return Check(false, std::string("it as ") + what + " " + std::to_string(i + 1));
      cursor = i + 1;
      return R::Pass;
    }
    // A negative expectation leaves the cursor where it is, so it covers everything since the last
    // match and can be asked again.
    if (negative) return R::Pass;
    if (!isLog && !HasAnalyticsSdk()) return Check(false, "no analytics SDK in this build");
    // Searches the part already passed, only to tell a line that came too early from one that
    // never came.
    for (std::size_t i = 0; i < cursor; ++i)
      if (lines[i] == c[2])
        return Check(false, std::string("it only before the cursor, as ") + what + " " + std::to_string(i + 1));
    const std::size_t fresh = lines.size() - cursor;
    return Check(false, "no such " + std::string(what) + " among the " + std::to_string(fresh) + " after the cursor");
  }

  R ExpectRequest(const Cmd& c) {
    TRY(Arity(c, 3, 3, "expect request|norequest \"PREFIX\""));
    TRY(Text(c, 2));
    TRY(Need(c));
    if (c.dry) return R::Ok;
    const bool negative = c[1] == "norequest";
    const auto& records = WebClient::Records();
    if (requestCursor > records.size()) requestCursor = records.size();
    // Compares the start of the address after WebClient has taken out the random part, so a script
    // can name an address that differs from run to run.
    auto matches = [&](std::size_t i) { return WebClient::WithoutRandom(records[i].url).rfind(c[2], 0) == 0; };
    for (std::size_t i = requestCursor; i < records.size(); ++i) {
      if (!matches(i)) continue;
      if (negative) return Check(false, "the request " + records[i].url);
      // As with log lines, a match uses up the requests before it, so expected requests have to be
      // written in the order they were made.
      requestCursor = i + 1;
      return R::Pass;
    }
    if (negative) return R::Pass;
    for (std::size_t i = 0; i < requestCursor; ++i)
      if (matches(i)) return Check(false, "it only before the cursor: " + records[i].url);
    return Check(false, "no such request among the " + std::to_string(records.size() - requestCursor) +
                            " after the cursor");
  }

  R ExpectOpened(const Cmd& c) {
    TRY(Arity(c, 3, 3, "expect opened \"URL\""));
    TRY(Text(c, 2));
    TRY(Need(c));
    if (c.dry) return R::Ok;
    // There is no cursor here: an address counts whenever it was opened, and the same one can be
    // expected repeatedly.
    const auto& urls = engine->device.openedUrls;
    if (std::find(urls.begin(), urls.end(), c[2]) != urls.end()) return R::Pass;
    std::string list;
    for (auto& u : urls) list += (list.empty() ? "" : ", ") + json(u).dump();
    return Check(false, urls.empty() ? "no address opened" : "only " + list);
  }

  R ExpectPlaying(const Cmd& c) {
    TRY(Arity(c, 4, 4, "expect playing PATH true|false"));
    if (c[2].empty() || c[2][0] != '/') return Err("a node path starts with /, got " + detail::Excerpt(c[2]));
    bool want;
    TRY(Bool(c, 3, want));
    TRY(Need(c));
    if (c.dry) return R::Ok;
    SceneNode* n = Node(c[2]);
    if (!n) return Check(false, "no node at " + detail::Excerpt(c[2]));
    auto* s = n->GetComponent<SoundEmitter>();
    // A node without a SoundEmitter fails even when `false` is wanted.
    if (!s) return Check(false, "no SoundEmitter on " + detail::Excerpt(c[2]));
    return Check(s->isPlaying() == want, s->isPlaying() ? "true" : "false");
  }

  R CmdExpect(const Cmd& c) {
    if (c.size() < 2) return Err("usage: expect WHAT ...");
    // The forms that share a handler, such as log and noevent, are told apart inside it by c[1].
    static const std::map<std::string, Handler> forms = {
        {"key", &Impl::ExpectKey},         {"nokey", &Impl::ExpectKey},       {"active", &Impl::ExpectActive},
        {"visible", &Impl::ExpectActive},  {"text", &Impl::ExpectText},       {"tag", &Impl::ExpectText},
        {"field", &Impl::ExpectField},     {"scene", &Impl::ExpectScene},     {"timescale", &Impl::ExpectScene},
        {"position", &Impl::ExpectPosition}, {"log", &Impl::ExpectLine},      {"nolog", &Impl::ExpectLine},
        {"event", &Impl::ExpectLine},      {"noevent", &Impl::ExpectLine},    {"opened", &Impl::ExpectOpened},
        {"playing", &Impl::ExpectPlaying}, {"request", &Impl::ExpectRequest}, {"norequest", &Impl::ExpectRequest},
    };
    auto it = forms.find(c[1]);
    if (it == forms.end() || c.t[1].quoted) return Err("unknown expectation \"" + detail::Excerpt(c[1]) + "\"");
    R r = (this->*(it->second))(c);
    // In a dry run a well-formed expectation returns Ok from its handler and is turned into a
    // Pass. Execute ignores it, so nothing is counted twice.
    if (c.dry && r == R::Ok) return R::Pass;  // an expectation, for the counts
    return r;
  }

#undef TRY

  // Needs at least one token. A quoted first word is never a command, even when its text is the
  // name of one.
  R Dispatch(const std::vector<Token>& tokens, bool dry) {
    static const std::map<std::string, Handler> commands = {
        {"game", &Impl::CmdGame},       {"store", &Impl::CmdStore},     {"seed", &Impl::CmdSeed},
        {"clock", &Impl::CmdClock},
        {"fps", &Impl::CmdFps},         {"needs", &Impl::CmdNeeds},     {"frames", &Impl::CmdFrames},
        {"wait", &Impl::CmdWait},       {"press", &Impl::CmdPress},     {"call", &Impl::CmdCall},
        {"set", &Impl::CmdSet},         {"enter", &Impl::CmdEnterLeave}, {"leave", &Impl::CmdEnterLeave},
        {"place", &Impl::CmdPlace},     {"show", &Impl::CmdShowHide},   {"hide", &Impl::CmdShowHide},
        {"drive", &Impl::CmdDrive},
        {"setkey", &Impl::CmdSetKey},   {"delkey", &Impl::CmdDelKey},   {"relaunch", &Impl::CmdRelaunch},
        {"quit", &Impl::CmdQuit},       {"pause", &Impl::CmdPause},     {"print", &Impl::CmdPrint},
        {"look", &Impl::CmdLook},       {"help", &Impl::CmdHelp},       {"expect", &Impl::CmdExpect},
        {"offline", &Impl::CmdOffline}, {"online", &Impl::CmdOffline},
    };
    auto it = commands.find(tokens[0].text);
    if (it == commands.end() || tokens[0].quoted) return Err("unknown command \"" + detail::Excerpt(tokens[0].text) + "\"");
    return (this->*(it->second))(Cmd{tokens, dry});
  }

  /// Carries out one line and prints what it found. The outcome counts passes and failures.
  LineOutcome Execute(const std::vector<Token>& tokens, const std::string& file, int line) {
    // The line is checked first, so a malformed line never half-runs.
    R r = Dispatch(tokens, true);
    if (r == R::Error) {
      out << file << ":" << line << ": error: " << error << "\n";
      return LineOutcome::Error;
    }
    // The dry run has passed, but errors can still occur here, such as a missing node or a game
    // that does not start.
    r = Dispatch(tokens, false);
    switch (r) {
      case R::Ok: return LineOutcome::Done;
      case R::Pass:
        ++passed;
        if (options.reportPasses) out << "ok\n";
        return LineOutcome::Passed;
      case R::Fail:
        ++failed;
        out << file << ":" << line << ": expected " << Echo(tokens, 1) << ", got " << got << "\n";
        return LineOutcome::Failed;
      case R::Skip: out << "skipped: " << skipped << "\n"; return LineOutcome::Skipped;
      case R::Error: break;
    }
    out << file << ":" << line << ": error: " << error << "\n";
    return LineOutcome::Error;
  }
};

// ---------------------------------------------------------------------------------------------

ScenarioRunner::ScenarioRunner(RunnerOptions options, std::ostream& out)
    : impl_(std::make_unique<Impl>(std::move(options), out)) {}

ScenarioRunner::~ScenarioRunner() = default;

// A failed expectation is counted and the script goes on; an error ends it. An error outranks
// failures in the exit code.
int ScenarioRunner::RunScript(const std::string& text, const std::string& fileLabel) {
  std::vector<ScriptSyntaxError> syntax;
  std::vector<ScriptLine> lines = SplitScript(text, syntax);
  // Keyed by line number, so syntax errors and errors of the dry run come out together in the
  // order of the script.
  std::map<int, std::string> errors;
  for (auto& e : syntax) errors[e.line] = e.reason;
  for (const ScriptLine& l : lines)
    if (impl_->Dispatch(l.tokens, true) == Impl::R::Error) errors[l.line] = impl_->error;
  // One malformed line is enough to keep the whole script from running, so the game is not started
  // for it.
  if (!errors.empty()) {
    for (auto& [line, reason] : errors) impl_->out << fileLabel << ":" << line << ": error: " << reason << "\n";
    impl_->out << Summary() << "\n";
    return kExitError;
  }
  int status = kExitPassed;
  for (const ScriptLine& l : lines) {
    LineOutcome o = impl_->Execute(l.tokens, fileLabel, l.line);
    // A skipped script returns at once, without a summary.
    if (o == LineOutcome::Skipped) return kExitSkipped;
    if (o == LineOutcome::Error) {
      status = kExitError;
      break;
    }
  }
  impl_->out << Summary() << "\n";
  if (status == kExitPassed && impl_->failed > 0) status = kExitFailed;
  return status;
}

// Nothing is remembered about the text, but the engine, the cursors and the counts carry over from
// line to line, so a session can be built from single calls.
LineOutcome ScenarioRunner::RunLine(const std::string& text, const std::string& fileLabel, int lineNo) {
  std::vector<Token> tokens;
  std::string reason;
  if (!Tokenize(text, tokens, reason)) {
    impl_->out << fileLabel << ":" << lineNo << ": error: " << reason << "\n";
    return LineOutcome::Error;
  }
  // A line that yields no tokens does nothing, and is kept from Dispatch, which reads the first
  // one.
  if (tokens.empty()) return LineOutcome::Done;
  return impl_->Execute(tokens, fileLabel, lineNo);
}

bool ScenarioRunner::Start(std::string& error) { return impl_->Start(error); }
// Null until the game has started. The runner keeps ownership, so the pointer is good only as long
// as the runner lives.
Engine* ScenarioRunner::engine() { return impl_->engine.get(); }
int ScenarioRunner::passed() const { return impl_->passed; }
int ScenarioRunner::failed() const { return impl_->failed; }
bool ScenarioRunner::quitRequested() const { return impl_->quit; }

std::string ScenarioRunner::Summary() const {
  return std::to_string(impl_->passed) + " passed, " + std::to_string(impl_->failed) + " failed";
}

}  // namespace campus::app
