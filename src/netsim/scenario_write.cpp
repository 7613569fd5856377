// Scenario files written: the whole world as TOML that the reader takes
// back as it is, laid out as data/worlds/default.toml is.
#include <cstdio>
#include <string>

#include "codec/cp437_text.h"
#include "netsim/scenario.h"
#include "netsim/scenario_names.h"

namespace netsim {

namespace {

// A TOML basic string of CP437 text, in UTF-8.
std::string Quoted(std::string_view cp437) {
  std::string out = "\"";
  // Conversion comes first, so the escapes apply to UTF-8 bytes.
  for (const char c : codec::Cp437ToUtf8(cp437)) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (uint8_t(c) < 0x20 || c == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(uint8_t(c)));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// Collects the file's text in order. Key lines belong to the last Table written, as TOML itself
// has it, so a table's own keys must be written before the next header.
class Writer {
 public:
  std::string& text() { return text_; }
  void Table(std::string_view header, int indent = 0) {
    text_ += "\n" + std::string(size_t(indent), ' ') + std::string(header) + "\n";
    indent_ = indent;
  }
  // The value goes in as it stands, so it must already be TOML: a Quoted text, a number, a boolean
  // or a bracketed list.
  void Key(std::string_view key, const std::string& value) {
    text_ += std::string(size_t(indent_), ' ') + std::string(key) + " = " + value + "\n";
  }
  void Text(std::string_view key, std::string_view value) { Key(key, Quoted(value)); }
  void Number(std::string_view key, uint64_t value) { Key(key, std::to_string(value)); }
  void Bool(std::string_view key, bool value) { Key(key, value ? "true" : "false"); }
  template <typename E, size_t N>
  void Name(std::string_view key, const Named<E> (&table)[N], E value) {
    Key(key, Quoted(NameOf(table, value)));
  }
  // Two verdicts, Free and Busy, give ["free", "busy"].
  template <typename E, size_t N>
  void Names(std::string_view key, const Named<E> (&table)[N], const std::vector<E>& values) {
    std::string list;
    for (E v : values) list += (list.empty() ? "" : ", ") + Quoted(NameOf(table, v));
    Key(key, "[" + list + "]");
  }
  void Numbers(std::string_view key, const std::vector<uint32_t>& values) {
    std::string list;
    for (uint32_t v : values) list += (list.empty() ? "" : ", ") + std::to_string(v);
    Key(key, "[" + list + "]");
  }

 private:
  std::string text_;
  int indent_ = 0;
};

// Writes each delay even at its default. The key names must match those in ReadTiming, which
// refuses unknown ones.
void WriteTiming(Writer& w, const Timing& t) {
  w.Table("[timing]");
  w.Number("reply", t.reply);
  w.Number("dial", t.dial);
  w.Number("ring", t.ring);
  w.Number("connect", t.connect);
  w.Number("no_answer", t.noAnswer);
  w.Number("wake", t.wake);
  w.Number("command", t.command);
  w.Number("verdict", t.verdict);
  w.Number("banner", t.banner);
  w.Number("escape_pause", t.escapePause);
  w.Bool("pace", t.pace);
}

void WriteTelenet(Writer& w, const Scenario& s) {
  w.Table("[telenet]");
  w.Text("banner", s.telenetBanner);
  w.Number("parity_percent", s.parityPercent);
  for (const Access& a : s.access) {
    w.Table("[[telenet.access]]");
    w.Text("number", a.number);
    w.Numbers("speeds", a.speeds);
    w.Number("rings", a.calls.rings);
    w.Names("outcomes", kOutcomes, a.calls.outcomes);
  }
}

// What answers a call, where it differs from a host made from its name.
void WriteHost(Writer& w, const Host& h) {
  w.Text("name", h.name);
  // What is left out from here on equals the default in Host, which the reader then supplies. A
  // changed default there needs its test changed here too, or the value would not survive being
  // written and read back.
  if (!h.banner.empty()) w.Text("banner", h.banner);
  if (!h.askName) w.Bool("ask_name", false);
  if (!h.askPassword) w.Bool("ask_password", false);
  if (!h.password.empty()) w.Text("password", h.password);
  if (!h.welcome.empty()) w.Text("welcome", h.welcome);
}

void WriteCity(Writer& w, const City& c) {
  w.Table("[[city]]");
  w.Text("code", c.code);
  w.Text("name", c.name);
  w.Numbers("speeds", c.speeds);
  w.Names("states", kVerdicts, c.states);
  // 0 is the field's default and stands for Timing::verdict, so leaving it out reads back the
  // same.
  if (c.verdict) w.Number("verdict", c.verdict);
  w.Name("outdial", kModems, c.outdial);
  w.Name("outdial_start", kStarts, c.outdialStart);
  for (const Bbs& b : c.bbs) {
    // TOML attaches each [[city.bbs]] to the latest [[city]], so these must follow their own
    // city's keys. The indent is for the human reader only.
    w.Table("[[city.bbs]]", 2);
    w.Text("number", b.number);
    WriteHost(w, b.host);
    w.Number("rings", b.calls.rings);
    w.Names("outcomes", kOutcomes, b.calls.outcomes);
    if (!b.bridge.empty()) w.Text("bridge", b.bridge);
  }
}

void WriteDirect(Writer& w, const Direct& d) {
  w.Table("[[host]]");
  w.Text("address", d.address);
  w.Names("states", kVerdicts, d.states);
  if (d.verdict) w.Number("verdict", d.verdict);
  WriteHost(w, d.host);
}

}  // namespace

std::string ScenarioText(const Scenario& s, std::string_view comment) {
  Writer w;
  // Puts "# " before each line. For "a\nb" the first pass takes "a" and moves to 2; the second
  // finds no newline, ends at 3 and takes "b". A final newline adds no empty comment line.
  for (size_t at = 0; at < comment.size();) {
    const size_t end = std::min(comment.find('\n', at), comment.size());
    w.text() += "# " + std::string(comment.substr(at, end - at)) + "\n";
    at = end + 1;
  }
  if (!comment.empty()) w.text() += "\n";
  // The seed and modem must come before the first table header, or TOML would count them as keys
  // of that table.
  w.Number("seed", s.seed);
  w.Name("modem", kModems, s.modem);
  WriteTiming(w, s.timing);
  WriteTelenet(w, s);
  for (const Account& a : s.accounts) {
    w.Table("[[account]]");
    w.Text("id", a.id);
    w.Text("password", a.password);
  }
  for (const City& c : s.cities) WriteCity(w, c);
  for (const Direct& d : s.hosts) WriteDirect(w, d);
  // text() returns a reference, so without the move the whole text would be copied.
  return std::move(w.text());
}

}  // namespace netsim
