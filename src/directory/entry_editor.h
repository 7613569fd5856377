// The entry editor: the form in which one directory entry is changed field
// by field.
#pragma once

#include <cstdint>

#include "directory/dirlist.h"

namespace directory {

// Edits current in place; mode is the browser's (the Script item belongs
// to the Direct Connect and BBS Dialers, and in the City Dialer to entries
// whose Name begins with "*"). Number is stored in upper case and the line
// format as 7 or 8, E or N, 1 or 2. When the field the list is sorted by
// (sortOrder) changes, the entry is moved to its new place and current
// becomes the moved node.
void EditEntry(DirList& list, DirNode*& current, uint16_t sortOrder, int mode);

}  // namespace directory
