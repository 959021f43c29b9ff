// The messages shown for DOS and run-time input/output error codes.
#pragma once

#include <string>

#include "toolkit/toolkit_state.h"

namespace toolkit {

// "File not found." for 2 and so on; "Error: " and the number for a code
// without a text of its own.
std::string DosErrorText(int code);

// Shows the text for `code` as a Notice (and leaves it in MessageText).
void ShowDosError(ToolkitState& tk, int code);

} // namespace toolkit
