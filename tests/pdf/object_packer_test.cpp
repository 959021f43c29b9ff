#include "pdf/object_packer.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <string>

#include "pdf/poppler.h"
#include "test_dir.h"

using namespace testing_support;

namespace {

// A one-page PDF written the way cairo writes one, with what could mislead
// a reader of its objects: the words "endobj" and "stream" and a reference
// inside strings and inside stream data, escaped parentheses, comments, an
// indirect length, a reference written before its object.
std::string CairoLikePart(const std::string& text, const std::string& title) {
  const std::string data = "BT (" + text + " endobj 1 0 R) Tj ET endstream-ish";
  const std::string objects[] = {
      "<< /Type /Pages\n   /Kids [ 3 0 R ]\n   /Count 1\n>>\n",
      "<< /Type /Catalog % the root\n   /Pages 1 0 R\n>>\n",
      "<< /Type /Page % 1\n   /Parent 1 0 R\n   /MediaBox [ 0 0 612 792 ]\n   /Contents 4 0 R\n>>\n",
      "<< /Length 5 0 R\n>>\nstream\n" + data + "\nendstream\n",
      "   " + std::to_string(data.size()) + "\n",
      "<< /Producer (cairo)\n   /Title (" + title + ")\n>>\n",
  };
  std::string pdf = "%PDF-1.5\n%\xb5\xed\xae\xfb\n";
  std::string xref = "xref\n0 7\n0000000000 65535 f \n";
  for (int n = 1; n <= 6; ++n) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", pdf.size());
    xref += entry;
    pdf += std::to_string(n) + " 0 obj\n" + objects[n - 1] + "endobj\n";
  }
  const std::size_t at = pdf.size();
  return pdf + xref + "trailer\n<< /Size 7\n   /Root 2 0 R\n   /Info 6 0 R\n>>\nstartxref\n" + std::to_string(at) +
         "\n%%EOF\n";
}

// Two parts in pieces of `piece` bytes, a bookmark on each page and labels.
std::string Packed(std::size_t piece) {
  std::string out;
  pdf::ObjectPacker packer([&](std::string_view bytes) { out += bytes; });
  const std::string parts[] = {CairoLikePart("first", "Draft 1 0 R"),
                               CairoLikePart("second", "Cut \\) 2 0 R endobj stream\n(nested) 100%")};
  for (int k = 0; k < 2; ++k) {
    packer.BeginPart();
    if (k == 1) packer.LastPart();
    packer.AddBookmark(k, k == 0 ? "Open (1 0 R) \\" : "東京の店", 36, 700.5);
    packer.AddPageLabel(4);
    for (std::size_t i = 0; i < parts[k].size(); i += piece)
      packer.Write(std::string_view(parts[k]).substr(i, piece));
  }
  packer.Finish();
  return out;
}

} // namespace

// The parts read as one document, strictly, whichever pieces they came in:
// their pages in order under one root, the strings and stream data as they
// were, the last part's information, the bookmarks and labels given.
TEST(ObjectPacker, PartsReadAsOneDocumentWhateverThePieces) {
  ScratchDir dir;
  const std::string packed = Packed(1 << 20);
  for (std::size_t piece : {1, 5, 64})
    EXPECT_EQ(Packed(piece), packed) << "pieces of " << piece;
  WriteFile("packed.pdf", packed);
  WriteFile("read.py", "import sys, pypdf\n"
                       "r = pypdf.PdfReader(sys.argv[1], strict=True)\n"
                       "for p in r.pages: print(p.get_contents().get_data())\n"
                       "print(r.metadata.title)\n"
                       "for o in r.outline: print(o.title, '@', r.get_destination_page_number(o) + 1, o.top)\n"
                       "print('labels:', *r.page_labels)\n");
  EXPECT_EQ(CommandOutput("/usr/bin/python3 read.py packed.pdf 2>&1"),
            "b'BT (first endobj 1 0 R) Tj ET endstream-ish'\n"
            "b'BT (second endobj 1 0 R) Tj ET endstream-ish'\n"
            "Cut ) 2 0 R endobj stream\n(nested) 100%\n"
            "Open (1 0 R) \\ @ 1 700.5\n"
            "東京の店 @ 2 700.5\n"
            "labels: 4 4\n");
  // The small objects are packed; the first part's information is gone.
  EXPECT_EQ(packed.find("/Producer"), std::string::npos);
  EXPECT_EQ(packed.find("Draft"), std::string::npos);
  EXPECT_EQ(packed.rfind("%PDF-1.5\n", 0), 0u);
  EXPECT_EQ(packed.find("%PDF-1.5", 1), std::string::npos);
}
