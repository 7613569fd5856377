// ZMODEM downloads in terminal mode, as BBS terminals take them: when the
// far end starts a ZMODEM send (its ZRQINIT header), the line goes to the
// system's receiver in the download folder (ZOLT206_DOWNLOADS, else the
// current folder) until the transfer ends or Esc cancels it.
#pragma once

#include <string>
#include <string_view>

namespace terminal {

// The start of the far end's ZRQINIT header ("**", ZDLE, "B", frame type
// "00") found in what the line brings. Bytes that may begin it are held
// back until they turn out to or not to.
class ZmodemOffer {
 public:
  // The next byte from the line; returns what is to be shown now, and sets
  // offered once the header has come (it is not shown).
  std::string Take(uint8_t byte, bool& offered);
  bool Holding() const { return !held_.empty(); }
  std::string_view Held() const { return held_; }
  // What is held back, to be shown (the line has gone quiet).
  std::string Release();

 private:
  std::string held_;
};

// The header has come: the rest of it is taken from the line, then the
// system's receiver has the line, its progress and result in a window of
// its own; the screen is as it was afterwards. When no download can start,
// a one-line notice says why (once per terminal session for a missing
// receiver: toldNoReceiver) and the header is returned, to be shown as
// text; otherwise nothing is.
std::string ReceiveDownload(bool& toldNoReceiver);

}  // namespace terminal
