// The program's colour scheme: eleven PC text attributes that every screen
// draws with, chosen once at start-up (colour or mono) and copied in part
// into the toolkit's palette so that toolkit-drawn boxes follow it.
#pragma once

#include <cstdint>

#include "toolkit/toolkit_state.h"

namespace screens {

struct ColourScheme {
  std::uint8_t InfoTextColor = 2;
  std::uint8_t FrameColor = 5;
  std::uint8_t NormalTextColor = 7;
  std::uint8_t HighlightColor = 14;
  std::uint8_t ActiveFieldColor = 15;
  std::uint8_t AlertFrameColor = 29;
  std::uint8_t AlertTextColor = 30;
  std::uint8_t ProgressTitleColor = 94;
  std::uint8_t ProgressTextColor = 95;
  std::uint8_t ReverseColor = 112;
  std::uint8_t BlinkPromptColor = 222;
  // The upper-cased answer that chose the scheme: "M" is mono.
  char displayChoice = ' ';

  bool Mono() const { return displayChoice == 'M'; }
  static ColourScheme ColourValues();
  static ColourScheme MonoValues();
  // Writes the slots into the palette entries the toolkit draws with.
  void CopyIntoPalette(toolkit::ToolkitState& tk) const;
};

} // namespace screens
