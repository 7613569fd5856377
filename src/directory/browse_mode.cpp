// File names and titles of the three dialers' browsers.
#include "directory/browse_mode.h"

#include "config/user_config.h"
#include "forms/text.h"

namespace directory {

std::string BrowseFileName(const BrowseMode& mode, int n) {
  if (mode.Mode == kBbsDialer) return BbsDirectoryName(config::Cfg.SupportDir, mode.ListName, n);
  return config::Cfg.SupportDir + forms::UpperString(mode.ListName);
}

std::string BrowseTitle(const BrowseMode& mode, int n) {
  std::string title = mode.Title;
  if (mode.Mode == kBbsDialer) title += "  #" + std::to_string(n);
  return "\x10" + title + "\x11";
}

}  // namespace directory
