// Random version-3 and version-4/5 files: the upgraders never fault; a file
// of whole records converts in full, any other ends with error 100 and leaves
// the source as it was. The first byte picks the program (bit 0) and whether
// the file is cut to whole records (bit 1).
#include <filesystem>
#include <string>

#include "platform/pc.h"
#include "platform/sim/sim.h"
#include "upgrade/upgrade.h"
#include "fuzz_support.h"

namespace {

using namespace directory;
using namespace fuzz_support;

bool ValidLineFormat(const DirEntry& e) {
  const std::string& f = e.LineFormat;
  return f.size() == 3 && (f[0] == '7' || f[0] == '8') && f[1] == (f[0] == '7' ? 'E' : 'N');
}

void CheckConverted(const std::string& source, const std::string& out, bool mid) {
  const size_t oldSize = mid ? kRecordSize : upgrade::kVersion3RecordSize;
  const size_t entries = source.size() / oldSize - (mid ? 1 : 0);
  Require(out.size() == (entries + 1) * kRecordSize);
  const auto* bytes = reinterpret_cast<const uint8_t*>(out.data());
  const DirHeader header = DecodeHeader(bytes);
  Require(header.Version == kDirVersion && header.SortOrder == kSortByNumber);
  for (size_t i = 1; i <= entries; ++i) {
    const DirEntry e = DecodeEntry(bytes + i * kRecordSize);
    Require(ValidLineFormat(e));
    if (!mid) Require(e.Script == "None" && e.Trials == 0);
    if (!mid) continue;
    // Apart from the line format the entry is the old one, byte for byte.
    const std::string before = source.substr(i * kRecordSize, kRecordSize), after = out.substr(i * kRecordSize, kRecordSize);
    Require(before.substr(0, kLineFormatAt) == after.substr(0, kLineFormatAt));
    Require(before.substr(kLineFormatAt + 4) == after.substr(kLineFormatAt + 4));
  }
}

// One simulated PC for all inputs (a new one per input cost most of the
// time); each run starts as a fresh program would: no file of the last run
// beside the source, no exit state.
sim::Pc& Machine() {
  static sim::Pc sim([] {
    sim::Options options;
    options.args = {"SRC.206", "DST.206"};
    return options;
  }());
  return sim;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool mid = data[0] & 1;
  const size_t oldSize = mid ? kRecordSize : upgrade::kVersion3RecordSize;
  std::string source(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 2) source.resize(source.size() - source.size() % oldSize);  // whole records
  sim::Pc& sim = Machine();
  for (const char* name : {"DST.206", "ZOLTTEMP.$$$"}) std::filesystem::remove(sim.Path(name));
  sim.WriteFile("SRC.206", source);
  const pc::Handle mark = NextHandle("SRC.206");
  pc::ResetExitState();
  const auto code = sim.Run(mid ? upgrade::MidLiftMain : upgrade::OldLiftMain);
  CloseFilesLeftOpen(mark, "SRC.206", !code.has_value());  // a run error leaves the source open
  const bool whole = source.size() % oldSize == 0 && (!mid || !source.empty());
  Require(sim.ReadFile("SRC.206") == source);
  if (!whole) {
    Require(code == 100 && !sim.Exists("DST.206"));
    return 0;
  }
  Require(!code.has_value());
  CheckConverted(source, sim.ReadFile("DST.206"), mid);
  return 0;
}
