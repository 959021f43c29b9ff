/*
 * Supplies the colour and mono sets of text attributes and hands part of a set to the toolkit. The
 * colour set is the member defaults of the struct, and the mono set overrides them.
 * CopyIntoPalette copies values, so a scheme changed later must be copied again before toolkit
 * boxes show it.
 */
#include "screens/colour_scheme.h"

#include <array>

namespace screens {

ColourScheme ColourScheme::ColourValues() {
  return ColourScheme{};
}

ColourScheme ColourScheme::MonoValues() {
  ColourScheme mono;
  mono.InfoTextColor = 7;
  mono.FrameColor = 7;
  mono.NormalTextColor = 7;
  mono.HighlightColor = 14;
  mono.ActiveFieldColor = 14;
  mono.AlertFrameColor = 14;
  mono.AlertTextColor = 14;
  mono.ProgressTitleColor = 14;
  mono.ProgressTextColor = 14;
  mono.ReverseColor = 112;
  mono.BlinkPromptColor = 142;
  // Mono() tests this letter and not the colours, so it has to be set along with them.
  mono.displayChoice = 'M';
  return mono;
}

// Notices and questions share the alert colours, while the field editor and file picker take the
// ordinary ones. Palette entries not named here keep their values.
void ColourScheme::CopyIntoPalette(toolkit::ToolkitState& tk) const {
  auto& p = tk.Palette;
  p[toolkit::palTimedNoteFrame] = AlertFrameColor;
  p[toolkit::palTimedNoteText] = AlertTextColor;
  // Notices, then the two kinds of question.
  for (auto [frame, text, title, highlight] :
       {std::array{toolkit::palNoticeFrame, toolkit::palNoticeText, toolkit::palNoticeTitle,
                   toolkit::palNoticeHighlight},
        std::array{toolkit::palVerifyFrame, toolkit::palVerifyText, toolkit::palVerifyTitle,
                   toolkit::palVerifyHighlight}}) {
    p[frame] = AlertFrameColor;
    p[text] = AlertTextColor;
    p[title] = AlertTextColor;
    p[highlight] = BlinkPromptColor;
  }
  // The field editor, then the file picker.
  p[toolkit::palFieldFrame] = FrameColor;
  p[toolkit::palFieldText] = NormalTextColor;
  p[toolkit::palFieldTitle] = HighlightColor;
  p[toolkit::palPickerFrame] = FrameColor;
  p[toolkit::palPickerText] = NormalTextColor;
  p[toolkit::palPickerTitle] = HighlightColor;
  p[toolkit::palPickerBar] = ReverseColor;
}

} // namespace screens
