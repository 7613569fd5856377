// ZoltTool's timed message box, timed with the section timer.
#pragma once

#include <cstdint>
#include <string_view>

namespace dirtool {

// Shows text in a box centred on the screen until a key is pressed or about
// ms milliseconds (plus one 100 ms slice) have passed. Uses section 1.
void ShowTimedMessageMs(std::string_view text, uint32_t ms);

}  // namespace dirtool
