// ZOLT206's dialogue with the modem, Telenet and the outdial modems, byte
// for byte and wait for wait, as the dialers send it: the local Telenet dial,
// the City Dialer's connect command and the steps after a connection, the
// disconnect, the BBS Dialer's modem check, set-up and dialling. The world
// tests drive the simulated world through these.
#pragma once

#include <string>

#include "caller.h"

namespace netsim::testing {

// The local Telenet dial: dial, wait for the modem, wake Telenet up until its
// "=" prompt, send the terminal type.
enum class LocalResult { Connected, Voice, TimedOut, NoPrompt };
LocalResult DialTelenet(Caller& c, bool dial2400, char dataBits, const std::string& number = "555-1212");

// The start-up check: a carriage return, and "@" within three seconds.
bool SeesNetworkPrompt(Caller& c);
// The City Dialer's first check: a carriage return, "@" within two seconds.
int CityPromptCheck(Caller& c);

// One connect command of the City Dialer (SevenBitMask set): the first
// answer (PEND 1, STILL 2, PASS 3) and the verdict (BUSY 1, REJE 2, ECTED 3,
// NOT 4, BAD 5); -1 for a time-out, 0 when there was no second wait.
struct CityTry {
  int first = 0;
  int second = 0;
};
CityTry ConnectCity(Caller& c, const std::string& number, bool speed24, bool direct = false,
                    const std::string& id = "your id", const std::string& password = "enter it here");
// After a city connection: "@", the SET sequence, "CONT", and the SET
// sequence once more without a carriage return.
void AfterCityConnect(Caller& c, const std::string& setSequence = "SET?");
bool DisconnectCity(Caller& c);

// The BBS Dialer's modem check: its answer ("*" 1, OK 2, ANSWER 3, "@" 4,
// -1), the mode character it leaves, and whether dialling may start.
struct ModemCheckResult {
  int answer = 0;
  char mode = 'R';
  bool goOn = false;
};
ModemCheckResult ModemCheck(Caller& c, char mode);
void OutdialSetupSequence(Caller& c, char mode);

// One BBS dialled, with what the dialer does after each result.
enum class BbsResult { Connected, Busy, AnswerTone, Failed, Voice, NoDialTone, Again, Skipped, TimedOut, Aborted };
BbsResult DialBbs(Caller& c, const std::string& number, char mode);
const char* Name(BbsResult r);

// The whole way from a fresh line to a city's outdial modem: local dial,
// start-up check, City Dialer connect, the steps after the connection.
bool ReachCity(Caller& c, const std::string& code, bool speed24 = false);

}  // namespace netsim::testing
