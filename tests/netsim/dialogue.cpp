/*
 * Plays the dialler's side of each conversation as fixed sends, pauses and waits on a Caller, and
 * turns the target that arrived into a result. A session runs in order: DialTelenet, a prompt
 * check, ConnectCity and AfterCityConnect, which ReachCity chains together, then ModemCheck and
 * DialBbs. The numbers that WaitFor returns are places in the target list beside it, so a list and
 * the cases that read it must change together. Functions that need bit 7 cleared set the caller's
 * mask and restore it at the end.
 */
#include "dialogue.h"

namespace netsim::testing {

namespace {

constexpr uint64_t kMessageMs = 7000;  // a timed message box

void WakeUp(Caller& c, bool dial2400, char dataBits) {
  if (dataBits == '7' && dial2400) {
    c.Send("@");
    c.WaitMs(3000);
    c.Send("\r");
  } else if (dataBits == '7') {
    c.Send("\r\r");
  } else if (dial2400) {
    c.Send("@");
    c.WaitMs(2000);
    c.Send("D");
    c.WaitMs(2000);
    c.Send("\r");
  } else {
    c.Send("\r");
    c.WaitMs(3000);
    c.Send("D\r");
  }
}

}  // namespace

LocalResult DialTelenet(Caller& c, bool dial2400, char dataBits, const std::string& number) {
  c.Send("ATDT" + number + "\r");
  // RING and BUSY only start a fresh 30 second wait, so the loop ends on a connection, a voice or
  // a silence of that length. LINE counts as connected, as it also ends ONLINE.
  for (bool connected = false; !connected;) {
    switch (c.WaitFor({"RING", "BUSY", "LINE", "CONNECT", "NO DIAL", "FAILED", "VOICE"}, 30)) {
      case 1: case 2: break;
      case 3: case 4: connected = true; break;
      case 5: case 6: c.EchoUntilQuiet(); c.WaitMs(kMessageMs); break;
      case 7: c.EchoUntilQuiet(); return LocalResult::Voice;
      default: return LocalResult::TimedOut;
    }
  }
  c.WaitMs(1000);
  WakeUp(c, dial2400, dataBits);
  bool prompt = false;
  // Each failed try takes 5 seconds of waiting and 2 of pause, so ten of them give up after about
  // 70 seconds. The D1 below is sent in either case.
  for (int tries = 0; tries < 10 && !prompt; ++tries) {  // the program tries until a key
    prompt = c.WaitForText("=", 5) == 1;
    if (prompt) break;
    c.Send("D");
    c.WaitMs(2000);
    c.Send("\r");
  }
  c.Send("D1\r");
  return prompt ? LocalResult::Connected : LocalResult::NoPrompt;
}

bool SeesNetworkPrompt(Caller& c) {
  c.Send("\r");
  return c.WaitForText("@", 3) == 1;
}

int CityPromptCheck(Caller& c) {
  c.Send("\r");
  return c.WaitForText("@", 2);
}

CityTry ConnectCity(Caller& c, const std::string& number, bool speed24, bool direct,
                    const std::string& id, const std::string& password) {
  const bool mask = c.sevenBitMask;
  c.sevenBitMask = true;
  c.Settle();
  c.WaitMs(200);
  // For CAPAL at the higher speed the line becomes "C D/CAPAL/24,your id", and for a direct 31106
  // it is "C 31106,your id".
  c.Send("C ");
  if (!direct) c.Send("D/");
  c.Send(number);
  c.WaitMs(100);
  if (!direct) c.Send(speed24 ? "/24" : "/12");
  c.WaitMs(200);
  CityTry t;
  const bool pursuit = number == "PURSUIT";
  t.first = 3;
  if (!pursuit) {
    c.Send("," + id + "\r");
    c.WaitMs(200);
    t.first = c.WaitFor({"PEND", "STILL", "PASS"}, 5);
  }
  if (t.first == 3) {
    if (!pursuit) {
      c.Send(password);
      c.WaitMs(200);
    }
    c.Send("\r");
    // "REJECTING" completes REJE, and "NOT CONNECTED" would complete NOT before ECTED, so a
    // refusal is not taken for a connection.
    t.second = c.WaitFor({"BUSY", "REJE", "ECTED", "NOT", "BAD"}, 20);
  }
  c.sevenBitMask = mask;
  return t;
}

void AfterCityConnect(Caller& c, const std::string& setSequence) {
  c.Send("@\r");
  c.WaitMs(700);
  c.Send(setSequence + "\r");
  c.WaitMs(700);
  c.Send("CONT\r");
  // This copy stays an unfinished line until the next carriage return, which ModemCheck sends
  // first.
  c.Send(setSequence);
}

bool DisconnectCity(Caller& c) {
  const bool mask = c.sevenBitMask;
  c.sevenBitMask = true;
  c.Send("I\r");
  c.WaitMs(700);
  c.Send("@\r@\rD\r");
  const std::vector<std::string> targets = {"isconn", "abort", "not"};
  // Here any of the three will do, "not" included. A time-out, Esc or the space bar leads to the
  // breaks below, after which only a real disconnect or abort counts.
  bool ok = c.WaitFor(targets, 5, true) > 0;
  if (!ok) {
    c.SendBreak();
    c.WaitMs(200);
    c.SendBreak();
    c.Send("D\r");
    const int a = c.WaitFor(targets, 10, true);
    ok = a == 1 || a == 2;
  }
  c.sevenBitMask = mask;
  return ok;
}

ModemCheckResult ModemCheck(Caller& c, char mode) {
  ModemCheckResult r;
  r.mode = mode;
  c.Send("\r");
  c.WaitMs(1000);
  c.Send("I\r");
  c.EchoUntilQuiet();
  c.Send("ATZ\r");
  r.answer = c.WaitFor({"*", "OK", "ANSWER", "@"}, 8);
  c.WaitMs(2000);
  c.EchoUntilQuiet();
  if (r.answer == 3) {
    c.Send("\r\r");
    r.goOn = c.WaitForText("*", 5) == 1;
    if (r.goOn) {
      c.Send("I\r");
      r.goOn = c.WaitForText("IDLE", 4) == 1;
    }
    if (r.goOn) {
      c.Send("ATZ\r");
      r.goOn = c.WaitForText("OK", 3) == 1;
    }
    c.WaitMs(2000);
    if (r.goOn && mode == 'R') c.Send("\x05\r");
  } else if (r.answer == 2 && mode == 'R') {
    c.Send("\x05\r");
    r.goOn = c.WaitForText("*", 5) == 1;
    if (!r.goOn) {
      // The first wait has read past any echo of the earlier Ctrl-E, so it is sent again. If it
      // comes back as an echo, the modem knows only Hayes commands and the mode changes to 'H'.
      c.Send("\x05\r");
      r.goOn = c.WaitForText("\x05", 2) == 1;
      if (r.goOn) r.mode = 'H';
    }
  } else {
    // Telenet's "@" (4) and a time-out leave goOn false.
    r.goOn = r.answer == 1 || r.answer == 2;
  }
  c.EchoUntilQuiet();
  return r;
}

void OutdialSetupSequence(Caller& c, char mode) {
  if (mode == 'R') {
    const std::pair<const char*, uint64_t> steps[] = {
        {"O\r", 1500}, {"2\r", 2300}, {"19\r", 1700}, {"1\r", 1000}, {"\r", 1700}, {"\r", 700}};
    for (const auto& [bytes, ms] : steps) {
      c.Send(bytes);
      c.WaitMs(ms);
      c.EchoUntilQuiet();
    }
    c.Send("4\r");
  } else {
    // Without a carriage return this stays on the modem's line, so the next dial makes it
    // "AT*E1ATDT555-0142".
    c.Send("AT*E1");
  }
  c.WaitMs(1500);
  c.EchoUntilQuiet();
}

BbsResult DialBbs(Caller& c, const std::string& number, char mode) {
  c.Send(std::string(mode == 'R' ? "D" : "ATDT") + number + "\r");
  for (;;) {
    switch (c.WaitFor({"ING", "BUSY", "ANSWER", "NNECT", "DIAL TONE", "FAILED", "VOICE", "*"}, 40, true)) {
      // DIALING and RINGING both end in ING, and each one starts the 40 seconds afresh.
      case 1: continue;
      case 2: return BbsResult::Busy;
      case 4: return BbsResult::Connected;
      case 3:
        if (c.WaitForText("ONLINE", 10) == 1) return BbsResult::Connected;
        c.EchoUntilQuiet();
        c.WaitMs(kMessageMs);
        c.Send("\r");
        c.WaitMs(2000);
        c.Send("\r");
        return BbsResult::AnswerTone;
      case 6:
        c.EchoUntilQuiet();
        c.WaitMs(kMessageMs);
        c.Send("\r");
        return BbsResult::Failed;
      case 7:
        c.EchoUntilQuiet();
        c.WaitMs(kMessageMs);
        c.Send("\r");
        return BbsResult::Voice;
      case 5:
        c.EchoUntilQuiet();
        c.WaitMs(kMessageMs);
        return BbsResult::NoDialTone;
      case 8:
        c.Send("\r");
        c.WaitForText("*", 5);
        return BbsResult::Again;
      case -2:
        c.Send("\r");
        c.WaitMs(3000);
        return BbsResult::Skipped;
      case -1:
        c.WaitMs(kMessageMs);
        c.Send("\r");
        c.WaitMs(2000);
        c.Send("\r");
        return BbsResult::TimedOut;
      default:
        c.Send("\r");
        return BbsResult::Aborted;
    }
  }
}

const char* Name(BbsResult r) {
  // Indexed by the enum's value, so the order must stay that of BbsResult.
  static const char* const kNames[] = {"Connected", "Busy",  "AnswerTone", "Failed",   "Voice",
                                       "NoDialTone", "Again", "Skipped",    "TimedOut", "Aborted"};
  return kNames[int(r)];
}

bool ReachCity(Caller& c, const std::string& code, bool speed24) {
  if (DialTelenet(c, false, '8') != LocalResult::Connected || !SeesNetworkPrompt(c)) return false;
  c.sevenBitMask = true;
  const bool prompt = CityPromptCheck(c) == 1;
  const CityTry t = ConnectCity(c, code, speed24);
  // The mask goes off before the outdial modem is used. Replies to AfterCityConnect are left
  // unread, so callers purge before they go on.
  c.sevenBitMask = false;
  if (!prompt || t.second != 3) return false;
  AfterCityConnect(c);
  return true;
}

}  // namespace netsim::testing
