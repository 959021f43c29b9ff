/*
 * Sends strings of decimal codes through SendPrinterCodes into a scratch file and compares the
 * bytes read back from it.
 */
#include <gtest/gtest.h>

#include <string>

#include "formatter/output_layer.h"
#include "platform/text/text_file.h"
#include "test_dir.h"

using namespace formatter;

namespace {

TEST(PrinterCodes, DecimalCodesSeparatedByBlanks) {
  // The odd inputs have fixed results: "1234" gives byte 123, the "{", and 300 wraps round to 44,
  // a comma.
  const std::pair<const char*, std::string> cases[] = {
      {"27 69", "\x1B"
                "E"},
      {"27  69", "\x1B"
                 "E"},
      {"27 x", "\x1B"},
      {"1234 5", "{\x05"},
      {"300", ","},
      {"", ""},
      {"x 27", "\x1B"},
      {"27 ", "\x1B"},
  };
  testing_support::ScratchDir dir;
  for (auto [codes, bytes] : cases) {
    platform::TextWriter out;
    ASSERT_TRUE(out.Create("codes"));
    SendPrinterCodes(codes, out);
    out.Close();
    EXPECT_EQ(testing_support::ReadFile("codes"), bytes) << codes;
  }
}

} // namespace
