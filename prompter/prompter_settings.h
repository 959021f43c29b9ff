// The options of a prompter output and what the prompter keeps between the
// outputs of one source.
//
// PrompterSettings are the values of the prompter option screen; the driver
// sets them to these defaults each time the prompter is chosen, and they live
// until it returns. PrompterHeader holds what the header pass found beyond
// the script settings, and the saved heading and titles every run starts
// from.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "formatter/script_settings.h"

namespace prompter {

struct PrompterSettings {
  formatter::Destination printTo = formatter::Destination::printer;
  int startScene = 1;                      // 1 is shown as "First"
  int stopScene = 9999;                    // 9999 is shown as "Last": no stop
  std::string columnPosition = "Centered"; // "Centered", "Left" or "Right"
  int columnWidth = 24;                    // 15 to 60
  std::string lineSpacing = "Double";      // "Single", "Double" or "Triple"
  bool acrossPerfs = true;                 // no page breaks
  int copies = 1;                          // printer only
  bool pauseBetweenPages = false;          // printer only
  std::string printerPort = "LPT1";
  std::string watermark; // behind every page of a PDF output (empty: none)
  // The older script the interactive program marks the revisions from
  // (empty: none), and the marks themselves, as the two-column output has
  // them: the source lines changed since (none: no marks), each printed
  // line with text of one marked with "*" at the page's right edge, and
  // the revision's label at the end of the page heading.
  std::string revisedFrom;
  std::shared_ptr<const formatter::RevisedLines> revisedLines;
  std::string revisionLabel;
};

constexpr int kLastScene = 9999;

struct PrompterHeader {
  bool done = false;        // the header pass has been made for this source
  int firstSceneOffset = 0; // the first scene number less one (.SN)
  std::string savedHeading;
  std::array<std::string, 3> savedTitles;
  platform::RunEncoding encoding; // of the source's files, as the header pass found it
  // The files the header pass's chains led to: an output made after it
  // reads them again, so it may replace none of them.
  std::vector<formatter::ChainedFile> chainedFiles;
};

// The layout a run derives from the options.
struct PrompterGeometry {
  int columnWidth = 24;
  int margin = 28;            // columns left of the text column
  bool numberedMargin = true; // scene numbers in the margin, aligned heading and titles
  int spacingLines = 1;       // empty lines after every text line
};

inline PrompterGeometry GeometryOf(const PrompterSettings& settings) {
  PrompterGeometry g;
  g.columnWidth = settings.columnWidth;
  g.margin = settings.columnPosition == "Right" ? 75 - settings.columnWidth
                                                : (formatter::kPageColumns - settings.columnWidth) / 2;
  g.numberedMargin = settings.columnPosition != "Left";
  g.spacingLines = settings.lineSpacing == "Single" ? 0 : settings.lineSpacing == "Triple" ? 2 : 1;
  return g;
}

} // namespace prompter
