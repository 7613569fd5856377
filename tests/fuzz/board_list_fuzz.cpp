// Random bytes as a list of boards, and the city made of what it gives.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "boards/board_list.h"
#include "boards/city.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const boards::BoardList read = boards::ReadBoardList(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  std::vector<std::string> messages;
  const boards::CityPlan plan = boards::PlanCity(read.boards, "TELNT", "Telnet Today", "fuzz", messages);
  for (const auto& d : plan.directories) (void)boards::DirectoryFile(d);
  return 0;
}
