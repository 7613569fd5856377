// The hand-off to the communications program: "LastCity.ice" names the last
// connected city, "chain.scr" is the login script it runs next.
#pragma once

#include <string>
#include <string_view>

namespace dialers {

inline constexpr const char* kLastCityFile = "LastCity.ice";
inline constexpr const char* kChainScript = "chain.scr";
inline constexpr const char* kGenericScript = "generic.scr";

// Replaces "LastCity.ice" with one line: code, CR, LF.
void WriteLastCity(std::string_view code);

// Copies source to destination, with its permission bits, or "generic.scr"
// when source is no script: not a regular file of the current folder (a
// link to one outside it, a pipe, a device, a folder), a name with a drive
// or a folder, ZOLT206.CFG or ZOLT206.CLR, larger than 1 MiB, or not
// readable. With neither script the user is told and destination stays as it
// was.
void CopyScript(std::string_view source, std::string_view destination);

// The city of the last connection, after a five-second countdown that any
// key aborts (then empty); empty without a readable "LastCity.ice".
std::string ReadLastCity();

}  // namespace dialers
