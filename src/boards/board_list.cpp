/*
 * Turns the text of a board list into telnet boards and messages on what was left out or changed.
 * The text is split into lines, judged to be INI or plain, and walked by the matching function;
 * both forms end in Reader::Take, which checks host and port, drops repeats and makes the name.
 * Notes collect in the Reader with their line numbers and reach the result only through Finish,
 * which must run once, after the last line.
 */
#include "boards/board_list.h"

#include <algorithm>
#include <map>
#include <optional>

#include "codec/cp437_text.h"
#include "codec/visible.h"

namespace boards {

namespace {

constexpr uint16_t kTelnetPort = 23;
constexpr size_t kNameCap = 30;         // a directory entry's name
constexpr size_t kMaxHostLength = 253;  // the longest DNS name
constexpr std::string_view kTelnetScheme = "telnet://";

std::string_view TrimSpace(std::string_view s) {
  // The carriage return is trimmed too, so a list with CR LF line ends reads the same. Blank text
  // returns early, since substr from npos would throw.
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

std::string Quote(std::string_view text) { return "\"" + codec::Visible(text) + "\""; }

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A host name (letters, digits, "-", "_", dots) or an IPv4 or IPv6 address.
bool ValidHost(std::string_view host) {
  if (host.empty() || host.size() > kMaxHostLength) return false;
  // A colon marks the host as IPv6, as SplitAddress has already cut off a port. Then only hex
  // digits, colons and dots pass, the dots for an IPv4 part at its end.
  const bool v6 = host.find(':') != std::string_view::npos;
  return std::all_of(host.begin(), host.end(), [v6](char c) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (v6) return hex || c == ':' || c == '.';
    return hex || (c >= 'g' && c <= 'z') || (c >= 'G' && c <= 'Z') || c == '-' || c == '_' || c == '.';
  });
}

// "host", "host:port", "[v6 address]:port" or a bare IPv6 address, with or
// without "telnet://" before it and "/" after it.
struct Address {
  std::string host, port;
  std::string scheme;  // another protocol's, when the address names one
};

Address SplitAddress(std::string_view text) {
  Address a;
  if (const size_t scheme = text.find("://"); scheme != std::string_view::npos) {
    if (Lower(text.substr(0, scheme + 3)) != kTelnetScheme) a.scheme = std::string(text.substr(0, scheme));
    text.remove_prefix(scheme + 3);
    if (!text.empty() && text.back() == '/') text.remove_suffix(1);
  }
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    const std::string_view rest = close == std::string_view::npos ? "" : text.substr(close + 1);
    if (close == std::string_view::npos || (!rest.empty() && rest.front() != ':')) {
      a.host = std::string(text);  // no host: the bracket shows it
      return a;
    }
    a.host = std::string(text.substr(1, close - 1));
    if (!rest.empty()) a.port = std::string(rest.substr(1));
    return a;
  }
  const size_t colon = text.find(':');
  // Exactly one colon splits host and port: "host:2323" gives the port "2323". With two or more,
  // as in "a::b", the whole text is the host and the port stays empty, which Take reads as 23.
  if (colon != std::string_view::npos && text.find(':', colon + 1) == std::string_view::npos) {
    a.host = std::string(text.substr(0, colon));
    a.port = std::string(text.substr(colon + 1));
  } else {
    a.host = std::string(text);
  }
  return a;
}

class Reader {
 public:
  Reader(BoardList& out, std::string_view listName) : out_(out), listName_(listName) {}

  void Note(int line, const std::string& what) { notes_.emplace_back(line, what); }
  void Take(int line, std::string_view name, const Address& a);
  // The notes in the order of their lines (an INI entry is told where it
  // starts, once its end is known).
  void Finish() {
    // The sort is stable so that two notes on one line, such as a name's lacking characters and
    // its cut, keep the order in which they were made.
    std::stable_sort(notes_.begin(), notes_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [line, what] : notes_)
      out_.messages.push_back(std::string(listName_) + ":" + std::to_string(line) + ": " + what);
  }

 private:
  std::string NameOf(int line, std::string_view name, const std::string& host);

  // The Reader owns neither the list it fills nor the name it puts before the messages; both must
  // outlive it.
  BoardList& out_;
  std::string_view listName_;
  std::map<std::string, int> seen_;  // "host:port" in lower case -> its line
  std::vector<std::pair<int, std::string>> notes_;
};

// The name in CP437, cut to a directory's width.
std::string Reader::NameOf(int line, std::string_view name, const std::string& host) {
  if (name.empty()) name = host;
  std::string cp437;
  if (!codec::AnyTextToCp437(name, cp437))
    Note(line, "the name " + Quote(name) + " has characters that code page 437 lacks; they are shown as \"?\"");
  if (cp437.size() > kNameCap) {
    // A character is one byte in code page 437, so the cut cannot split one. If the 30th is a
    // space it goes too, which leaves 29 or fewer.
    cp437.resize(kNameCap);
    while (!cp437.empty() && cp437.back() == ' ') cp437.pop_back();
    Note(line, "the name " + Quote(name) + " is longer than 30 characters; cut to " +
                   Quote(codec::Cp437ToUtf8(cp437)));
  }
  return cp437;
}

void Reader::Take(int line, std::string_view name, const Address& a) {
  if (!a.scheme.empty())
    return Note(line, Quote(a.scheme) + " is not telnet; left out");
  if (!ValidHost(a.host))
    return Note(line, Quote(a.host) + " is not a host name or address; left out");
  uint16_t port = kTelnetPort;
  if (!a.port.empty()) {
    // Digits and length are tested before stoul runs, so it cannot throw: five digits reach 99999
    // at most. "0" and "65536" are then refused by value.
    if (!IsDigits(a.port) || a.port.size() > 5 || std::stoul(a.port) < 1 || std::stoul(a.port) > 65535)
      return Note(line, "the port " + Quote(a.port) + " is not a number from 1 to 65535; left out");
    port = uint16_t(std::stoul(a.port));
  }
  // The key carries the port even when the list left it out, so "Host" and "host:23" are one board
  // and the first one stays. Brackets keep an IPv6 host apart from its port.
  const std::string where = (a.host.find(':') != std::string::npos ? "[" + a.host + "]" : a.host) + ":" +
                            std::to_string(port);
  const auto [seen, fresh] = seen_.emplace(Lower(where), line);
  if (!fresh)
    return Note(line, "the same board as line " + std::to_string(seen->second) + " (" + where + "); left out");
  // The name is made last, so a board that is left out brings no notes on its name.
  out_.boards.push_back({NameOf(line, TrimSpace(name), a.host), a.host, port, line});
}

// ---- The INI form -----------------------------------------------------------

struct Section {
  int line = 0;
  std::string name, address, port, type;
};

// Judges an entry once its keys are in, as they may come in any order. Without ConnectionType it
// counts as telnet. The type is tested before the address, so an ssh entry with no Address is told
// as not telnet.
void FinishSection(Reader& r, const std::optional<Section>& s) {
  if (!s) return;
  const std::string entry = "[" + codec::Visible(s->name) + "]";
  if (!s->type.empty() && Lower(s->type) != "telnet")
    return r.Note(s->line, entry + " is not a telnet entry (ConnectionType=" + codec::Visible(s->type) + "); left out");
  if (s->address.empty()) return r.Note(s->line, entry + " has no Address; left out");
  Address a = SplitAddress(s->address);
  if (!s->port.empty()) a.port = s->port;  // Port= holds over a port in the address
  r.Take(s->line, s->name, a);
}

void ReadIni(Reader& r, const std::vector<std::string_view>& lines) {
  std::optional<Section> current;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int line = int(i + 1);
    const std::string_view t = TrimSpace(lines[i]);
    if (t.empty() || t.front() == ';' || t.front() == '#') continue;
    if (t.front() == '[') {
      FinishSection(r, current);
      // After a header without its closing bracket current stays empty, so the keys below it are
      // passed over until the next good header.
      current.reset();
      if (t.back() == ']') current = Section{line, std::string(TrimSpace(t.substr(1, t.size() - 2))), {}, {}, {}};
      else r.Note(line, "a [Board Name] line needs its \"]\"; the entry is left out");
      continue;
    }
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos) {
      r.Note(line, Quote(t) + " is neither a [Board Name] nor a Key=Value line; left out");
      continue;
    }
    if (!current) continue;  // the list's own settings before its first board
    const std::string key = Lower(TrimSpace(t.substr(0, eq)));
    const std::string value(TrimSpace(t.substr(eq + 1)));
    if (key == "address") current->address = value;
    else if (key == "port") current->port = value;
    else if (key == "connectiontype") current->type = value;
  }
  // No header follows the last entry, so it is finished here; without this it would be lost.
  FinishSection(r, current);
}

// ---- The plain form ---------------------------------------------------------

void ReadPlain(Reader& r, const std::vector<std::string_view>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view t = TrimSpace(lines[i]);
    if (t.empty() || t.front() == '#') continue;
    // min turns npos into the line's length: with no gap the whole line is the address, the name
    // is empty and NameOf falls back on the host.
    const size_t gap = std::min(t.find_first_of(" \t"), t.size());
    r.Take(int(i + 1), TrimSpace(t.substr(gap)), SplitAddress(t.substr(0, gap)));
  }
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < text.size();) {
    // Empty lines are kept, so that index plus one is the line's number in the file. The views
    // point into text, which must outlive them.
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// An INI list has "[Board Name]" lines; a plain line never ends in "]".
bool IsIni(const std::vector<std::string_view>& lines) {
  return std::any_of(lines.begin(), lines.end(), [](std::string_view line) {
    const std::string_view t = TrimSpace(line);
    return !t.empty() && t.front() == '[' && t.back() == ']';
  });
}

}  // namespace

BoardList ReadBoardList(std::string_view text, std::string_view listName) {
  // Left in place, the mark would hide a "[" at the start of the first line from IsIni.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte order mark
  BoardList out;
  Reader reader(out, listName);
  const std::vector<std::string_view> lines = Lines(text);
  if (IsIni(lines)) ReadIni(reader, lines);
  else ReadPlain(reader, lines);
  reader.Finish();
  return out;
}

}  // namespace boards
