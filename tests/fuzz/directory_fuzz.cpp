// Random directory files: loading never faults, the list is a sorted ring of
// every whole record, and saving it writes every entry back byte for byte
// (the bytes behind a text's length are not part of the format).
#include <algorithm>
#include <string>
#include <vector>

#include "directory/dirlist.h"
#include "platform/sim/sim.h"
#include "fuzz_support.h"

namespace {

using fuzz_support::Require;

using namespace directory;

// A record as the format defines it: texts cut to their capacity, the bytes
// behind each text's length zero.
std::string Defined(std::string record) {
  const std::pair<size_t, size_t> texts[] = {{kNumberAt, kNumberCap},     {kNameAt, kNameCap},
                                             {kLineFormatAt, kLineFormatCap}, {kLastDateAt, kLastDateCap},
                                             {kLastTimeAt, kLastTimeCap}, {kScriptAt, kScriptCap}};
  for (auto [at, cap] : texts) {
    const size_t length = std::min<size_t>(uint8_t(record[at]), cap);
    record[at] = char(length);
    std::fill(record.begin() + at + 1 + length, record.begin() + at + 1 + cap, '\0');
  }
  return record;
}

std::vector<std::string> Records(const std::string& file, size_t from) {
  std::vector<std::string> out;
  for (size_t at = from; at + kRecordSize <= file.size(); at += kRecordSize) out.push_back(file.substr(at, kRecordSize));
  return out;
}

void CheckRing(const DirList& list) {
  int count = 0;
  if (const DirNode* node = list.Head) {
    do {
      Require(node->Next->Prev == node && node->Prev->Next == node);
      Require(node->SortKey == SortKeyOf(node->Entry, list.SortOrder));
      if (node->Next != list.Head) Require(node->SortKey <= node->Next->SortKey);
      node = node->Next;
      ++count;
    } while (node != list.Head);
  }
  Require(count == list.Count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static sim::Pc sim;
  const std::string input(reinterpret_cast<const char*>(data), size);
  sim.WriteFile("FUZZ.206", input);
  DirList list;
  LoadDirectory("FUZZ.206", list);
  CheckRing(list);
  const size_t entries = size / kRecordSize == 0 ? 0 : size / kRecordSize - 1;
  Require(size_t(list.Count) == entries);
  Require(list.SortOrder == (size >= kRecordSize && data[2] == 0 && data[3] == 0 ? kSortByNumber : kSortByName));

  SaveDirectory("OUT.206", list);
  const std::string out = sim.ReadFile("OUT.206");
  Require(out.size() == (entries + 1) * kRecordSize);
  const DirHeader header = DecodeHeader(reinterpret_cast<const uint8_t*>(out.data()));
  Require(header.Version == kDirVersion && header.SortOrder == (entries ? list.SortOrder : kSortEmpty));

  std::vector<std::string> written = Records(out, kRecordSize), read = Records(input, kRecordSize);
  for (std::string& r : read) r = Defined(r);
  for (std::string& r : written) Require(Defined(r) == r);
  std::sort(written.begin(), written.end());
  std::sort(read.begin(), read.end());
  Require(written == read);
  return 0;
}
