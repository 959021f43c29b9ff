/*
 * Takes the tightest of four limits on the type size and rounds it down, so the page still fits.
 */
#include "platform/text/page_grid.h"

#include <algorithm>
#include <cmath>

namespace platform {

double PageGridTypeSize(double printableWidth, double printableHeight, int lines, double advance) {
  // For 540 by 720 points, 66 lines and advance 0.6 the limits are 12, 12, 11.25 and 10.909; the
  // last gives 2792/256 = 10.90625. Both `lines` and `advance` must be above zero.
  return std::floor(std::min({kPageGridFontSize, kPageGridCellWidth / advance,
                              printableWidth / (kPageGridColumns * advance), printableHeight / lines}) *
                    256) /
         256;
}

} // namespace platform
