// How deep a TOML text nests, found before it is parsed: toml++ builds and
// takes its tables apart by recursion, so a dotted key of thousands of parts
// would overflow the stack.
#pragma once

#include <cstddef>
#include <string_view>

namespace netsim {

// The first line (from 1) at which the nesting passes limit, or 0 when it
// never does. Each part of a table header or of a dotted key is one level,
// an array of tables one more, each array and inline table one; strings and
// comments count nothing.
size_t LineNestedPast(std::string_view text, int limit);

}  // namespace netsim
