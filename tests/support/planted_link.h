// A link planted at a temporary file's name, pointing at a file in another
// folder: a save through that name must remove the link, never write through
// it, and leave a regular file with the new contents.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/sim/sim.h"

namespace test_support {

inline constexpr std::string_view kLinkTarget = "ELSEWHERE/victim";
inline constexpr std::string_view kLinkTargetText = "left alone";

// Plants the link at linkName (in the simulated PC's folder); false when it
// cannot be made.
inline bool PlantLink(sim::Pc& sim, std::string_view linkName) {
  mkdir(sim.Path("ELSEWHERE").c_str(), 0755);
  sim.WriteFile(kLinkTarget, kLinkTargetText);
  return symlink(sim.Path(kLinkTarget).c_str(), sim.Path(linkName).c_str()) == 0;
}

inline bool LinkTargetUntouched(const sim::Pc& sim) { return sim.ReadFile(kLinkTarget) == kLinkTargetText; }

// The file's type and permission bits as it lies (a link is not followed);
// 0 when there is nothing of that name.
inline mode_t ModeOf(const sim::Pc& sim, std::string_view name) {
  struct stat st {};
  return lstat(sim.Path(name).c_str(), &st) == 0 ? st.st_mode : 0;
}

inline bool IsRegularFile(const sim::Pc& sim, std::string_view name) { return S_ISREG(ModeOf(sim, name)); }

}  // namespace test_support
