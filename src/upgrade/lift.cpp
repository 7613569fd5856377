// The upgrader programs: read the old file, write the new one beside the file
// it replaces, then rename it over that file.
#include <string>
#include <vector>

#include "codec/visible.h"
#include "platform/pc.h"
#include "serial/replace_file.h"
#include "upgrade/upgrade.h"

namespace upgrade {

namespace {

using directory::CheckIo;
using directory::WriteRecord;

void WriteLine(std::string_view text) {
  pc::ConsoleWrite(text);
  pc::ConsoleWrite("\r\n");
}

// A failure found before anything is written: the message on the error
// output, exit status 1. (An I/O error on the way is a run-time error, which
// ends with its own number.)
[[noreturn]] void Fail(std::string_view message) {
  pc::ErrorWrite(message);
  pc::ErrorWrite("\r\n");
  pc::Halt(1);
}

// Reads one record into buffer; false at the end of the file. A record cut
// short by the end of the file is a read past the end (error 100).
bool ReadSourceRecord(pc::Handle handle, std::vector<uint8_t>& buffer) {
  size_t got = 0;
  CheckIo(pc::FileRead(handle, buffer.data(), buffer.size(), got));
  if (got == 0) return false;
  if (got != buffer.size()) pc::RunError(100);
  return true;
}

void Convert(const Upgrader& upgrader, pc::Handle source, serial::Replacement& temp) {
  std::vector<uint8_t> buffer(upgrader.sourceRecordSize);
  if (upgrader.sourceHasHeader && !ReadSourceRecord(source, buffer)) pc::RunError(100);
  WriteRecord(temp, directory::EncodeHeader(directory::MakeHeader(directory::kSortByNumber)));
  while (ReadSourceRecord(source, buffer)) WriteRecord(temp, upgrader.convert(buffer.data()));
}

}  // namespace

const Upgrader kOldLift{"OLDLIFT", kVersion3RecordSize, false, ConvertVersion3Entry};
const Upgrader kMidLift{"MIDLIFT", directory::kRecordSize, true, ConvertVersion45Entry};

void RunUpgrader(const Upgrader& upgrader) {
  const std::vector<std::string> args = pc::Args();
  if (args.empty() || args.size() > 2) Fail("Usage:  " + std::string(upgrader.program) + "  sourcefile <destfile>");
  const std::string& sourceName = args[0];
  const std::string& targetName = args.size() >= 2 ? args[1] : args[0];
  pc::Handle source;
  if (pc::FileOpen(sourceName, pc::OpenMode::Read, source) != 0)
    Fail("File cannot be accessed, did you type it in correctly?");
  serial::Replacement temp;
  serial::BeginReplace(targetName, temp, {.TempName = kUpgradeTempName});
  WriteLine("Converting..." + codec::Visible(sourceName));
  Convert(upgrader, source, temp);
  CheckIo(pc::FileClose(source));
  serial::FinishReplace(temp);
}

void OldLiftMain() { RunUpgrader(kOldLift); }
void MidLiftMain() { RunUpgrader(kMidLift); }

}  // namespace upgrade
