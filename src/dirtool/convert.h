// The two conversions of ZoltTool, each with its file-name dialog: a
// directory file to ".ICE" text, and ".ICE" text to a directory file.
#pragma once

namespace dirtool {

enum class Direction { Export, Import };

// Asks for the source and destination names and converts. Esc in either name
// returns at once. A source that cannot be opened, a destination that cannot
// be created, or a source that ends in a broken record ends the program.
void ConvertFiles(Direction direction);

}  // namespace dirtool
