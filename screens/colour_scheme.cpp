#include "screens/colour_scheme.h"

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
  mono.displayChoice = 'M';
  return mono;
}

void ColourScheme::CopyIntoPalette(toolkit::ToolkitState& tk) const {
  auto& p = tk.Palette;
  p[2] = AlertFrameColor;
  p[3] = AlertTextColor;
  // Notices, then the two kinds of question.
  for (int base : {5, 10}) {
    p[base] = AlertFrameColor;
    p[base + 1] = AlertTextColor;
    p[base + 2] = AlertTextColor;
    p[base + 3] = BlinkPromptColor;
  }
  // The field editor, then the file picker.
  p[20] = FrameColor;
  p[21] = NormalTextColor;
  p[22] = HighlightColor;
  p[33] = FrameColor;
  p[34] = NormalTextColor;
  p[35] = HighlightColor;
  p[36] = ReverseColor;
}

} // namespace screens
