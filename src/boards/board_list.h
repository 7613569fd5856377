// A user's list of today's telnet boards, in either form that users keep:
// the INI dialing lists of BBS terminals ("[Board Name]" sections with
// Address=, Port= and ConnectionType=) or plain lines ("host[:port] name",
// "#" comments).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace boards {

struct Board {
  std::string name;  // CP437, at most a directory name's 30 characters
  std::string host;  // a host name or an address (IPv6 without brackets)
  uint16_t port = 23;
  int line = 0;      // where the list names it
};

struct BoardList {
  std::vector<Board> boards;
  // One per line that was left out or changed: "LIST:LINE: what", with the
  // list's own text made visible.
  std::vector<std::string> messages;
};

// The telnet boards of a list's text; listName names it in the messages.
// Entries of other kinds, bad addresses, ports out of range and a board
// named twice are left out; names longer than 30 characters are cut.
BoardList ReadBoardList(std::string_view text, std::string_view listName);

}  // namespace boards
