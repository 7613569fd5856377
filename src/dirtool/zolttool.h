// ZoltTool: turns dialing-directory files into ".ICE" text and back.
#pragma once

namespace dirtool {

// The whole program: the menu until Exit, then exit code 0.
[[noreturn]] void ZoltToolMain();

}  // namespace dirtool
