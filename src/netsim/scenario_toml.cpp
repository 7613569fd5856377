// Scenario files: TOML read with toml++, checked key by key, so that a typo
// or a wrong value is told with its file and line.
#include <algorithm>
#include <functional>
#include <optional>
#include <toml++/toml.h>
#include <unordered_set>

#include "codec/cp437_text.h"
#include "codec/upper_case.h"
#include "netsim/scenario.h"
#include "netsim/scenario_names.h"
#include "netsim/text.h"
#include "netsim/toml_depth.h"

namespace netsim {

namespace {

// Turns scenario text into a Scenario by walking the parsed TOML tree from the root table down to
// each BBS and host. ParseScenario checks the nesting, parses, and passes the root to ReadWorld,
// which calls one Read function per kind of table. These share a single Reader, whose methods
// fetch a key, check its type and range, and write it straight into the struct field. An absent
// optional key leaves the field's default from scenario.h in place. The first failure records its
// message in the Reader, and the false it returns ends the whole chain of && and || tests.
template <typename E, size_t N>
std::string NameList(const Named<E> (&table)[N]) {
  std::string out;
  for (const auto& n : table) out += (out.empty() ? "\"" : ", \"") + std::string(n.name) + "\"";
  return out;
}

// In milliseconds: 10 * 60 * 1000. It bounds the ten delays of [timing] and the verdict delay of a
// city or host.
constexpr uint32_t kMaxDelay = 600'000;  // ten minutes
// Far deeper than any world needs, far shallower than toml++'s recursion can
// take.
constexpr int kMaxNesting = 64;

// Typed access to the keys of a table, plus the first error met. The key readers return true both
// when a key was read and when an optional one is absent, so false means that error() is set.
// Whoever needs to tell absent from read must look at the table itself.
class Reader {
 public:
  explicit Reader(std::string name) : name_(std::move(name)) {}
  const std::string& error() const { return error_; }

  // Keeps the first message only, so a later failure can't hide the one that stopped the reading.
  // It returns false in either case, which lets a caller write "return Fail(...)" or put it after
  // ||.
  bool Fail(const toml::node& at, const std::string& what) {
    if (error_.empty())
      error_ = name_ + ":" + std::to_string(at.source().begin.line) + ": " + what;
    return false;
  }

  // Every key of t must be one of allowed.
  bool Keys(const toml::table& t, std::initializer_list<std::string_view> allowed,
            std::string_view where) {
    for (auto&& [key, node] : t)
      if (std::find(allowed.begin(), allowed.end(), key.str()) == allowed.end())
        return Fail(node, "unknown key \"" + std::string(key.str()) + "\" in " + std::string(where));
    return true;
  }

  // The value is fetched as 64 bits, so a negative or oversized number is still intact when it is
  // compared. With max 100, both -1 and 4294967297 are refused rather than wrapped into range by
  // the cast to uint32_t.
  bool Uint(const toml::table& t, std::string_view key, uint32_t& out, uint32_t max) {
    const toml::node* n = t.get(key);
    if (!n) return true;
    // Only an integer is converted: toml++ would turn a float of any size.
    const auto v = n->is_integer() ? n->value<int64_t>() : std::nullopt;
    if (!v || *v < 0 || *v > int64_t(max))
      return Fail(*n, std::string(key) + " must be a whole number from 0 to " + std::to_string(max));
    out = uint32_t(*v);
    return true;
  }

  bool Bool(const toml::table& t, std::string_view key, bool& out) {
    const toml::node* n = t.get(key);
    if (!n) return true;
    if (!n->is_boolean()) return Fail(*n, std::string(key) + " must be true or false");
    out = *n->value<bool>();
    return true;
  }

  // A text, kept as CP437 bytes.
  bool Text(const toml::table& t, std::string_view key, std::string& out, bool required = false) {
    const toml::node* n = t.get(key);
    // A missing key has no node of its own, so the error takes its line from the table that should
    // have held it.
    if (!n) return !required || Fail(t, "missing key \"" + std::string(key) + "\"");
    if (!n->is_string()) return Fail(*n, std::string(key) + " must be a text in quotes");
    if (!codec::Utf8ToCp437(*n->value<std::string>(), out))
      return Fail(*n, std::string(key) + " holds a character that code page 437 does not have");
    return true;
  }

  template <typename E, size_t N>
  bool Choice(const toml::node& n, const Named<E> (&table)[N], std::string_view what, E& out) {
    // A node that is not a string gives no value here, so a number or boolean matches no entry and
    // gets the same "must be one of" error as an unknown name.
    const auto s = n.value<std::string>();
    for (const auto& entry : table)
      if (s && *s == entry.name) {
        out = entry.value;
        return true;
      }
    return Fail(n, std::string(what) + " must be one of " + NameList(table));
  }

  // Choice for a key of a table; without the key, out keeps its default.
  template <typename E, size_t N>
  bool One(const toml::table& t, std::string_view key, const Named<E> (&table)[N], E& out) {
    const toml::node* n = t.get(key);
    return !n || Choice(*n, table, key, out);
  }

  // A non-empty list of names from table.
  template <typename E, size_t N>
  bool List(const toml::table& t, std::string_view key, const Named<E> (&table)[N],
            std::vector<E>& out) {
    const toml::node* n = t.get(key);
    if (!n) return true;
    const toml::array* a = n->as_array();
    if (!a || a->empty()) return Fail(*n, std::string(key) + " must be a list of at least one name");
    // The field starts with its default entry, so without this the file's names would be added
    // behind it: outcomes = ["busy"] would become answer, then busy.
    out.clear();
    for (const toml::node& item : *a) {
      E value{};
      if (!Choice(item, table, std::string(key) + " entries", value)) return false;
      out.push_back(value);
    }
    return true;
  }

  // The allowed speeds come from the caller because the units differ: an access number takes 300,
  // 1200 or 2400, a city 12 or 24. The same list makes up the error text. As in List, an empty
  // array is refused and a given one replaces the defaults.
  bool Speeds(const toml::table& t, std::initializer_list<uint32_t> allowed,
              std::vector<uint32_t>& out) {
    const toml::node* n = t.get("speeds");
    if (!n) return true;
    std::string names;
    for (uint32_t s : allowed) names += (names.empty() ? "" : ", ") + std::to_string(s);
    const std::string what = "speeds must be a list of " + names;
    const toml::array* a = n->as_array();
    if (!a || a->empty()) return Fail(*n, what);
    out.clear();
    for (const toml::node& item : *a) {
      const auto v = item.is_integer() ? item.value<int64_t>() : std::nullopt;
      // The comparison is done in 64 bits, so a negative or huge entry can't match an allowed
      // speed by wrapping; only a matching value reaches the cast below.
      if (!v || std::find(allowed.begin(), allowed.end(), *v) == allowed.end())
        return Fail(item, what);
      out.push_back(uint32_t(*v));
    }
    return true;
  }

  // Each table of an array of tables ("[[city]]"), or none.
  bool Each(const toml::table& t, std::string_view key,
            const std::function<bool(const toml::table&)>& read) {
    const toml::node* n = t.get(key);
    if (!n) return true;
    const toml::array* a = n->as_array();
    if (!a || !a->is_array_of_tables())
      return Fail(*n, "\"" + std::string(key) + "\" must be written as [[" + std::string(key) + "]] tables");
    for (const toml::node& item : *a)
      if (!read(*item.as_table())) return false;
    return true;
  }

  // Returns null both for an absent section and for a key that is not a table. Only the second
  // sets error(), so the caller must check that before it takes null to mean "use the defaults".
  const toml::table* Section(const toml::table& t, std::string_view key) {
    const toml::node* n = t.get(key);
    if (n && !n->is_table()) {
      Fail(*n, "\"" + std::string(key) + "\" must be a [" + std::string(key) + "] table");
      return nullptr;
    }
    return n ? n->as_table() : nullptr;
  }

 private:
  std::string name_;
  std::string error_;
};

// Keys runs first, so a misspelt key is reported rather than silently leaving its delay at the
// default. A new Timing field needs its key in the list as well as a read below, and a line in
// WriteTiming.
bool ReadTiming(Reader& r, const toml::table& t, Timing& timing) {
  return r.Keys(t, {"reply", "dial", "ring", "connect", "no_answer", "wake", "command", "verdict",
                    "banner", "escape_pause", "pace"},
                "[timing]") &&
         r.Uint(t, "reply", timing.reply, kMaxDelay) && r.Uint(t, "dial", timing.dial, kMaxDelay) &&
         r.Uint(t, "ring", timing.ring, kMaxDelay) &&
         r.Uint(t, "connect", timing.connect, kMaxDelay) &&
         r.Uint(t, "no_answer", timing.noAnswer, kMaxDelay) &&
         r.Uint(t, "wake", timing.wake, kMaxDelay) &&
         r.Uint(t, "command", timing.command, kMaxDelay) &&
         r.Uint(t, "verdict", timing.verdict, kMaxDelay) &&
         r.Uint(t, "banner", timing.banner, kMaxDelay) &&
         r.Uint(t, "escape_pause", timing.escapePause, kMaxDelay) && r.Bool(t, "pace", timing.pace);
}

// The number is stored as written, punctuation included; Digits only tests it here. The key is
// required, so t.get in the error path finds a node.
bool ReadNumber(Reader& r, const toml::table& t, std::string& number) {
  if (!r.Text(t, "number", number, true)) return false;
  return !Digits(number).empty() || r.Fail(*t.get("number"), "number must hold digits");
}

// Reads only its two keys and does not call Keys, since they sit in the same table as the caller's
// own. ReadAccess and ReadBbs name them in their allowed lists.
bool ReadCalls(Reader& r, const toml::table& t, Calls& calls) {
  return r.Uint(t, "rings", calls.rings, 100) && r.List(t, "outcomes", kOutcomes, calls.outcomes);
}

// Like ReadCalls, leaves the check for unknown keys to its callers, ReadBbs and ReadDirect, which
// must list all six keys read here.
bool ReadHost(Reader& r, const toml::table& t, Host& host) {
  return r.Text(t, "name", host.name) && r.Text(t, "banner", host.banner) &&
         r.Text(t, "welcome", host.welcome) && r.Bool(t, "ask_name", host.askName) &&
         r.Bool(t, "ask_password", host.askPassword) && r.Text(t, "password", host.password);
}

bool ReadBridge(Reader& r, const toml::table& t, std::string& bridge) {
  // Text returns true for an absent bridge, so two cases leave here: a failed read, which has set
  // the error and gives false, and an empty bridge, which gives true and means that no call is
  // carried to TCP.
  if (!r.Text(t, "bridge", bridge) || bridge.empty()) return r.error().empty();
  // The last colon splits host from port, so a host may itself contain colons.
  const size_t colon = bridge.rfind(':');
  const std::string port = colon == std::string::npos ? "" : bridge.substr(colon + 1);
  const bool digits = !port.empty() && port.size() <= 5 &&
                      std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
  // The order matters: stoul runs only once the port is known to be one to five digits, so it can
  // neither throw nor overflow. "host:70000" passes the digit test and fails the range; ":23"
  // fails because the host is empty.
  if (colon == 0 || !digits || std::stoul(port) == 0 || std::stoul(port) > 65535)
    return r.Fail(*t.get("bridge"), "bridge must be HOST:PORT with a port from 1 to 65535");
  return true;
}

bool ReadAccess(Reader& r, const toml::table& t, Access& a) {
  return r.Keys(t, {"number", "speeds", "rings", "outcomes"}, "[[telenet.access]]") &&
         ReadNumber(r, t, a.number) && r.Speeds(t, {300, 1200, 2400}, a.speeds) &&
         ReadCalls(r, t, a.calls);
}

bool ReadTelenet(Reader& r, const toml::table& t, Scenario& s) {
  return r.Keys(t, {"banner", "parity_percent", "access"}, "[telenet]") &&
         r.Text(t, "banner", s.telenetBanner) && r.Uint(t, "parity_percent", s.parityPercent, 100) &&
         r.Each(t, "access", [&](const toml::table& a) {
           // The entry is added first and filled in place. A failed read leaves it half filled,
           // which does no harm because ParseScenario then drops the whole Scenario.
           s.access.emplace_back();
           return ReadAccess(r, a, s.access.back());
         });
}

bool ReadAccount(Reader& r, const toml::table& t, Account& a) {
  return r.Keys(t, {"id", "password"}, "[[account]]") && r.Text(t, "id", a.id, true) &&
         r.Text(t, "password", a.password, true);
}

bool ReadBbs(Reader& r, const toml::table& t, Bbs& b) {
  return r.Keys(t, {"number", "rings", "outcomes", "bridge", "name", "banner", "welcome", "ask_name",
                    "ask_password", "password"},
                "[[city.bbs]]") &&
         ReadNumber(r, t, b.number) && ReadCalls(r, t, b.calls) && ReadHost(r, t, b.host) &&
         ReadBridge(r, t, b.bridge);
}

// A city code or a host address: one word that the connect command can carry.
bool ReadAddress(Reader& r, const toml::table& t, std::string_view key, std::string& out) {
  if (!r.Text(t, key, out, true)) return false;
  const bool ok = !out.empty() && out.find_first_of(" ,/") == std::string::npos;
  return ok || r.Fail(*t.get(key), std::string(key) + " must be one word without \",\" or \"/\"");
}

// The names taken so far in one list of tables, so that a second table of
// the same name is refused.
class NameSet {
 public:
  bool Add(Reader& r, const toml::table& t, std::string_view key, const std::string& name) {
    // The caller passes name in the form to compare, upper-cased or reduced by Digits, while the
    // error quotes the key as the file spells it. The key must already have been read as a
    // required text, as t.get is used unchecked.
    if (seen_.insert(name).second) return true;
    return r.Fail(*t.get(key), std::string(key) + " \"" + t.get(key)->value_or(std::string()) + "\" appears twice");
  }

 private:
  std::unordered_set<std::string> seen_;
};

bool ReadCity(Reader& r, const toml::table& t, City& c) {
  if (!r.Keys(t, {"code", "name", "speeds", "states", "verdict", "outdial", "outdial_start", "bbs"},
              "[[city]]") ||
      !ReadAddress(r, t, "code", c.code) || !r.Text(t, "name", c.name) ||
      !r.Speeds(t, {12, 24}, c.speeds) || !r.List(t, "states", kVerdicts, c.states) ||
      !r.Uint(t, "verdict", c.verdict, kMaxDelay) || !r.One(t, "outdial", kModems, c.outdial) ||
      !r.One(t, "outdial_start", kStarts, c.outdialStart))
    return false;
  // One set per city, so two cities may list the same BBS number but one city may not. Numbers are
  // compared by their Digits, so different punctuation does not make them distinct.
  NameSet numbers;
  return r.Each(t, "bbs", [&](const toml::table& b) {
    c.bbs.emplace_back();
    return ReadBbs(r, b, c.bbs.back()) && numbers.Add(r, b, "number", Digits(c.bbs.back().number));
  });
}

bool ReadDirect(Reader& r, const toml::table& t, Direct& d) {
  return r.Keys(t, {"address", "states", "verdict", "name", "banner", "welcome", "ask_name",
                    "ask_password", "password"},
                "[[host]]") &&
         ReadAddress(r, t, "address", d.address) && r.List(t, "states", kVerdicts, d.states) &&
         r.Uint(t, "verdict", d.verdict, kMaxDelay) && ReadHost(r, t, d.host);
}

bool ReadWorld(Reader& r, const toml::table& root, Scenario& s) {
  if (!r.Keys(root, {"seed", "modem", "timing", "telenet", "account", "city", "host"}, "the file"))
    return false;
  if (const toml::node* seed = root.get("seed")) {
    // Read apart from Uint, which stops at 32 bits. TOML integers are signed 64-bit, so the
    // largest seed a file can give is 2^63 - 1.
    if (!seed->is_integer() || *seed->value<int64_t>() < 0)
      return r.Fail(*seed, "seed must be a whole number from 0 up");
    s.seed = uint64_t(*seed->value<int64_t>());
  }
  if (!r.One(root, "modem", kModems, s.modem)) return false;
  const toml::table* timing = r.Section(root, "timing");
  const toml::table* telenet = r.Section(root, "telenet");
  // Section's failures surface here: a null pointer alone would pass a badly typed timing or
  // telenet key as an absent one.
  if (!r.error().empty() || (timing && !ReadTiming(r, *timing, s.timing)) ||
      (telenet && !ReadTelenet(r, *telenet, s)))
    return false;
  // Scenario has no default access number, so this also refuses a file without a [telenet]
  // section. The test must come after ReadTelenet, which fills the list.
  if (s.access.empty()) return r.Fail(root, "the world has no [[telenet.access]] number");
  // Upper-casing makes "abc" and "ABC" the same code. Codes and addresses have separate sets, so a
  // city code may equal a host address.
  NameSet codes, addresses;
  return r.Each(root, "account", [&](const toml::table& a) {
           s.accounts.emplace_back();
           return ReadAccount(r, a, s.accounts.back());
         }) &&
         r.Each(root, "city", [&](const toml::table& c) {
           s.cities.emplace_back();
           return ReadCity(r, c, s.cities.back()) &&
                  codes.Add(r, c, "code", codec::UpperCased(s.cities.back().code));
         }) &&
         r.Each(root, "host", [&](const toml::table& h) {
           s.hosts.emplace_back();
           return ReadDirect(r, h, s.hosts.back()) &&
                  addresses.Add(r, h, "address", codec::UpperCased(s.hosts.back().address));
         });
}

}  // namespace

std::string_view OutcomeName(Outcome outcome) { return NameOf(kOutcomes, outcome); }

std::string_view VerdictName(Verdict verdict) { return NameOf(kVerdicts, verdict); }

bool ParseScenario(std::string_view text, const std::string& name, Scenario& scenario,
                   std::string& error) {
  // Must run before toml::parse, which recurses into nested values and could exhaust the stack
  // before it had an error to report. A result of 0 means the nesting is within the limit.
  if (const size_t line = LineNestedPast(text, kMaxNesting)) {
    error = name + ":" + std::to_string(line) + ": tables, keys and values nest deeper than " +
            std::to_string(kMaxNesting) + " levels";
    return false;
  }
  toml::table root;
  try {
    root = toml::parse(text, name);
  } catch (const toml::parse_error& e) {
    error = name + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description());
    return false;
  }
  // Everything is read into a fresh Scenario and moved out only on success. The caller's scenario
  // is untouched on failure, and absent keys get the built-in defaults rather than values from an
  // earlier world.
  Scenario s;
  Reader reader(name);
  if (!ReadWorld(reader, root, s)) {
    error = reader.error();
    return false;
  }
  scenario = std::move(s);
  return true;
}

}  // namespace netsim
