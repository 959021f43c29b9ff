// The screens that explain why the program stopped: a full disk, a
// write-protected disk, a printer that cannot print, and any other error with
// its code and place. Each clears the screen and shows one framed window,
// with the file or device concerned on its last line when one is given;
// none reads a key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/system/fatal_error.h"
#include "screens/colour_scheme.h"
#include "toolkit/toolkit_state.h"

namespace screens {

void ShowDiskFullScreen(toolkit::ToolkitState& tk, const ColourScheme& scheme,
                        std::string_view concerned = {});
void ShowWriteProtectScreen(toolkit::ToolkitState& tk, const ColourScheme& scheme,
                            std::string_view concerned = {});
void ShowPrinterFailScreen(toolkit::ToolkitState& tk, const ColourScheme& scheme,
                           std::string_view concerned = {});
void ShowGeneralErrorScreen(toolkit::ToolkitState& tk, const ColourScheme& scheme,
                            const platform::FatalError& error);

// The screen for an error's code.
void ShowFatalErrorScreen(toolkit::ToolkitState& tk, const ColourScheme& scheme,
                          const platform::FatalError& error);

// The line naming the file or device of an error ("File: /home/ann/OUT.TWO",
// "Printer: LPT1, FOLIOFRAME_LPT1=/dev/usb/lp0"), at most 76 characters (a
// long path keeps its end); empty when the error names none.
std::string ConcernedLine(const platform::FatalError& error);

// The two lines of the general screen that name the error: "CODE    = " with
// the code right-aligned in three columns, "ADDRESS = " with segment and
// offset right-aligned in four columns each around a colon, cut to nine.
std::string ErrorCodeText(int code);
std::string ErrorAddressText(const platform::ErrorPlace& place);

} // namespace screens
