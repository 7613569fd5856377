// Replacing a configuration file without ever leaving the user without one.
#pragma once

#include <cstddef>
#include <string_view>

namespace config {

// Writes data to the temporary file "$345$543.1$1" in the current directory,
// forces it to the disk and renames it over name in one step, so a reader
// sees the old file or the new one, never a part. privateFile: readable by
// the owner only. An I/O error ends the program with a run-time error (the
// old file stays as it was).
void ReplaceConfigFile(std::string_view name, const void* data, size_t size, bool privateFile);

}  // namespace config
