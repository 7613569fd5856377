// Random files through ZoltTool: imported as ".ICE" text and exported as a
// directory file. The program never faults, ends normally, writes one record
// or line for every whole input record, and keeps every field's characters.
#include <string>

#include "directory/dirfile.h"
#include "dirtool/ice.h"
#include "dirtool/zolttool.h"
#include "platform/sim/sim.h"
#include "serial/keys.h"
#include "fuzz_support.h"

namespace {

using namespace dirtool;
using namespace fuzz_support;
using directory::kRecordSize;

// Runs one conversion of the file in (IN.<ext>) to OUT; returns what the
// console got.
std::string Convert(sim::Pc& sim, char choice, std::string_view in) {
  const size_t before = sim.Console().size();
  sim.Keys({uint16_t(choice), serial::kKeyIns, 'I', 'N', serial::kKeyEnter});
  sim.Keys({serial::kKeyDel, serial::kKeyDel, serial::kKeyDel, serial::kKeyDel});  // no extension
  sim.Type("OUT");
  sim.Keys({serial::kKeyEnter, 'E'});
  const pc::Handle mark = NextHandle(in);
  pc::ResetExitState();
  Require(sim.Run([] { ZoltToolMain(); }) == 0);
  CloseFilesLeftOpen(mark, in, false);  // the program ends through Halt
  Require(sim.KeysLeft() == 0 || sim.Console().size() > before);
  while (sim.KeysLeft() > 0) pc::ReadKey();  // an ending that left the 'E' unread
  return sim.Console().substr(before);
}

// A text line as the import reads it and the export writes it back: the
// columns between the fields are blanks, the line ends with CR LF.
std::string Normalised(std::string line) {
  for (size_t at : {14, 45, 49, 55, 61}) line[at] = ' ';
  line[74] = '\r';
  line[75] = '\n';
  return line;
}

void CheckImport(sim::Pc& sim, const std::string& input) {
  sim.WriteFile("IN.ICE", input);
  const std::string console = Convert(sim, '2', "IN.ICE");
  const size_t lines = input.size() / kIceRecordSize;
  const std::string out = sim.ReadFile("OUT");
  Require(out.size() == (lines + 1) * kRecordSize);
  Require(console.empty() == (input.size() % kIceRecordSize == 0));
  for (size_t i = 0; i < lines; ++i) {
    const auto* record = reinterpret_cast<const uint8_t*>(out.data() + (i + 1) * kRecordSize);
    const directory::DirEntry e = directory::DecodeEntry(record);
    Require(e.Tagged == 0);
    Require(IceLine(e) == Normalised(input.substr(i * kIceRecordSize, kIceRecordSize)));
  }
}

void CheckExport(sim::Pc& sim, const std::string& input) {
  sim.WriteFile("IN.206", input);
  const std::string console = Convert(sim, '1', "IN.206");
  const size_t records = input.size() / kRecordSize;
  const std::string out = sim.ReadFile("OUT");
  Require(out.size() == (records > 0 ? records - 1 : 0) * kIceRecordSize);
  Require(console.empty() == (input.size() % kRecordSize == 0));
  for (size_t i = 0; i + 1 < records; ++i) {
    const auto* record = reinterpret_cast<const uint8_t*>(input.data() + (i + 1) * kRecordSize);
    Require(out.substr(i * kIceRecordSize, kIceRecordSize) == IceLine(directory::DecodeEntry(record)));
  }
}

// The input repeated to one to three whole records, and sometimes a part of
// one more, so that most runs convert whole records.
std::string Shaped(const std::string& input, size_t recordSize) {
  if (input.empty()) return input;
  const size_t records = 1 + uint8_t(input[0]) % 3;
  const size_t extra = input.size() > 1 && (input[1] & 1) ? input.size() % recordSize : 0;
  std::string out;
  while (out.size() < records * recordSize + extra) out += input;
  return out.substr(0, records * recordSize + extra);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static sim::Pc sim;
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckImport(sim, Shaped(input, kIceRecordSize));
  CheckExport(sim, Shaped(input, kRecordSize));
  return 0;
}
