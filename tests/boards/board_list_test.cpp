// The board lists users keep: the INI form of BBS terminals' dialing lists
// and plain "host[:port] name" lines, every line that is taken, left out or
// changed.
#include "boards/board_list.h"

#include <gtest/gtest.h>

namespace boards {
namespace {

// Runs the board list reader over a table of small lists and compares everything it returns with
// what the table expects. A row holds the list's text, the boards that should come out and the
// messages that should go with them. The test flattens boards into strings through Shown and puts
// the list's name before the expected messages, then compares both as whole vectors. An extra,
// missing or reordered entry therefore fails, and so does a wrong line number.
struct Case {
  const char* what;
  // Built from a literal, which ends at the first NUL, so a case can't hold a zero byte this way.
  std::string list;
  std::vector<std::string> boards;    // "name|host|port|line"
  std::vector<std::string> messages;  // without "LIST:"
};

// One string per board lets the vectors be compared directly and makes a failure print readable
// values.
std::string Shown(const Board& b) {
  return b.name + "|" + b.host + "|" + std::to_string(b.port) + "|" + std::to_string(b.line);
}

const Case kCases[] = {
    {"a terminal's list, its own settings before the boards",
     "; written by a terminal\r\nVersion=2\r\n\r\n[Harbor Lights]\r\n\tAddress=bbs.example.org\r\n\tPort=2323\r\n"
     "\tConnectionType=Telnet\r\n\tLastConnected=0\r\n[Plain Port]\r\naddress = 10.0.0.7\r\nconnectiontype=TELNET\r\n",
     {"Harbor Lights|bbs.example.org|2323|4", "Plain Port|10.0.0.7|23|9"},
     {}},
    {"other kinds of entry, and an entry without a kind",
     "[Secure]\nAddress=ssh.example.org\nConnectionType=SSH\n[Dial-up]\nAddress=555-1234\nConnectionType=Modem\n"
     "[Untyped]\nAddress=untyped.example.org\n",
     {"Untyped|untyped.example.org|23|7"},
     {"1: [Secure] is not a telnet entry (ConnectionType=SSH); left out",
      "4: [Dial-up] is not a telnet entry (ConnectionType=Modem); left out"}},
    {"an entry without an address, a broken section, a stray line",
     "[Nowhere]\nPort=23\n[Broken\nAddress=a.example.org\nnot a key\n[Fine]\nAddress=fine.example.org\n",
     {"Fine|fine.example.org|23|6"},
     {"1: [Nowhere] has no Address; left out", "3: a [Board Name] line needs its \"]\"; the entry is left out",
      "5: \"not a key\" is neither a [Board Name] nor a Key=Value line; left out"}},
    {"ports out of range and not numbers",
     "[Zero]\nAddress=a.example.org\nPort=0\n[High]\nAddress=b.example.org\nPort=65536\n[Word]\nAddress=c.example.org\n"
     "Port=telnet\n[Top]\nAddress=d.example.org\nPort=65535\n",
     {"Top|d.example.org|65535|10"},
     {"1: the port \"0\" is not a number from 1 to 65535; left out",
      "4: the port \"65536\" is not a number from 1 to 65535; left out",
      "7: the port \"telnet\" is not a number from 1 to 65535; left out"}},
    {"a port in the address, which Port= holds over",
     "[In Address]\nAddress=telnet://a.example.org:2323/\n[Both]\nAddress=b.example.org:2323\nPort=24\n",
     {"In Address|a.example.org|2323|1", "Both|b.example.org|24|3"},
     {}},
    {"plain lines: ports, IPv6, a telnet URL, comments and blank lines",
     "# my boards\n\nbbs.example.org Harbor Lights\n  10.1.2.3:2323\tTab Separated  \n[::1]:6400 Loopback Six\n"
     "2001:db8::7 Bare Six\ntelnet://url.example.org:23 From A URL\n",
     {"Harbor Lights|bbs.example.org|23|3", "Tab Separated|10.1.2.3|2323|4", "Loopback Six|::1|6400|5",
      "Bare Six|2001:db8::7|23|6", "From A URL|url.example.org|23|7"},
     {}},
    {"a plain line without a name is named by its host",
     "nameless.example.org:23\n",
     {"nameless.example.org|nameless.example.org|23|1"},
     {}},
    {"other protocols and what is no host",
     "ssh://ssh.example.org Secure\nbad_host!.org Bang\n[::1 Unclosed\nexample.org:99999 Too High\n",
     {},
     {"1: \"ssh\" is not telnet; left out", "2: \"bad_host!.org\" is not a host name or address; left out",
      "3: \"[::1\" is not a host name or address; left out",
      "4: the port \"99999\" is not a number from 1 to 65535; left out"}},
    {"the same board twice, whatever the letter case of its host",
     "bbs.example.org:23 First\nBBS.Example.ORG Second\nbbs.example.org:2323 Another Port\n",
     {"First|bbs.example.org|23|1", "Another Port|bbs.example.org|2323|3"},
     {"2: the same board as line 1 (BBS.Example.ORG:23); left out"}},
    {"a name longer than a directory's 30 characters is cut",
     "a.example.org The Longest Board Name Anyone Ever Gave A BBS\n",
     {"The Longest Board Name Anyone|a.example.org|23|1"},
     {"1: the name \"The Longest Board Name Anyone Ever Gave A BBS\" is longer than 30 characters; cut to "
      "\"The Longest Board Name Anyone\""}},
    {"names in UTF-8 become code page 437; bytes that are no UTF-8 are taken as they are",
     "\xEF\xBB\xBF" "a.example.org Caf\xC3\xA9 \xE2\x96\x91\nb.example.org Rocket \xF0\x9F\x9A\x80\n"
     "c.example.org Old \x82\xB0\n",
     {"Caf\x82 \xB0|a.example.org|23|1", "Rocket ?|b.example.org|23|2", "Old \x82\xB0|c.example.org|23|3"},
     {"2: the name \"Rocket \xF0\x9F\x9A\x80\" has characters that code page 437 lacks; they are shown as \"?\""}},
    {"control characters of a list are made visible in its messages",
     "[Evil\x1b]0;title\x07]\nAddress=a.example.org\nConnectionType=Rlogin\x1b[2J\n",
     {},
     {"1: [Evil\\e]0;title\\x07] is not a telnet entry (ConnectionType=Rlogin\\e[2J); left out"}},
    {"an empty list", "", {}, {}},
};

TEST(BoardList, ReadsBothFormsAndTellsEachLineLeftOutOrChanged) {
  // Failures don't stop the loop, so one run reports all the cases that differ, each labelled by
  // its what.
  for (const Case& c : kCases) {
    const BoardList read = ReadBoardList(c.list, "my.lst");
    std::vector<std::string> boards, messages;
    for (const Board& b : read.boards) boards.push_back(Shown(b));
    // The prefix has to match the name passed to ReadBoardList above; the expected text itself
    // starts with the line number.
    for (const std::string& m : c.messages) messages.push_back("my.lst:" + m);
    EXPECT_EQ(boards, c.boards) << c.what;
    // Comparing messages even where none are expected also catches a needless complaint about a
    // good list.
    EXPECT_EQ(read.messages, messages) << c.what;
  }
}

}  // namespace
}  // namespace boards
