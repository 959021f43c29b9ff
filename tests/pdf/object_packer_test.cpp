#include "pdf/object_packer.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <string>

#include "pdf/poppler.h"
#include "test_dir.h"

using namespace testing_support;

namespace {

// A small PDF written the way cairo writes one, with what could mislead a
// reader of its objects: the words "endobj" and "stream" inside a string
// and inside stream data, escaped parentheses, comments, an indirect length.
std::string CairoLikePdf() {
  const std::string objects[] = {
      "<< /Type /Catalog % the root\n   /Pages 2 0 R\n   /Outlines 5 0 R\n>>\n",
      "<< /Type /Pages\n   /Kids [ 3 0 R ]\n   /Count 1\n>>\n",
      "<< /Type /Page % 1\n   /Parent 2 0 R\n   /MediaBox [ 0 0 612 792 ]\n   /Contents 4 0 R\n>>\n",
      "<< /Length 7 0 R\n>>\nstream\nBT (endobj) Tj ET endstream-ish\nendstream\n",
      "<< /Type /Outlines\n   /First 6 0 R\n   /Last 6 0 R\n   /Count 1\n>>\n",
      "<< /Title (1  endobj \\) stream\n(nested) 100%)\n   /Parent 5 0 R\n   /Dest [3 0 R /XYZ 0 792 0]\n>>\n",
      "   31\n",
      "<< /Producer <FEFF0041 0042>\n>>\n",
  };
  std::string pdf = "%PDF-1.5\n%\xb5\xed\xae\xfb\n";
  std::string xref = "xref\n0 9\n0000000000 65535 f \n";
  for (int n = 1; n <= 8; ++n) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", pdf.size());
    xref += entry;
    pdf += std::to_string(n) + " 0 obj\n" + objects[n - 1] + "endobj\n";
  }
  const std::size_t at = pdf.size();
  return pdf + xref + "trailer\n<< /Size 9\n   /Root 1 0 R\n   /Info 8 0 R\n   /ID [<0A0B> <0A0B>]\n>>\nstartxref\n" +
         std::to_string(at) + "\n%%EOF\n";
}

std::string Packed(const std::string& pdf, std::size_t piece) {
  std::string out;
  pdf::ObjectPacker packer([&](std::string_view bytes) { out += bytes; });
  for (std::size_t i = 0; i < pdf.size(); i += piece)
    packer.Write(std::string_view(pdf).substr(i, piece));
  packer.Finish();
  return out;
}

// Every object of a PDF as Debian's pypdf reads it, strictly: one line each.
std::string Objects(const std::string& path) {
  WriteFile("objects.py", "import sys, pypdf\n"
                          "from pypdf.generic import IndirectObject, DictionaryObject, ArrayObject, StreamObject\n"
                          "r = pypdf.PdfReader(sys.argv[1], strict=True)\n"
                          "def show(o):\n"
                          "    if isinstance(o, IndirectObject): return '%d R' % o.idnum\n"
                          "    if isinstance(o, DictionaryObject):\n"
                          "        s = '{' + ' '.join(k + ' ' + show(o.raw_get(k)) for k in sorted(o) if k != '/Length') + '}'\n"
                          "        return s + (' ' + repr(o.get_data()) if isinstance(o, StreamObject) else '')\n"
                          "    if isinstance(o, ArrayObject): return '[' + ' '.join(show(x) for x in o) + ']'\n"
                          "    return repr(o)\n"
                          "for n in range(1, 9): print(n, show(r.get_object(n)))\n"
                          "print(show(r.trailer.raw_get('/Root')), show(r.trailer.raw_get('/Info')), show(r.trailer['/ID']))\n");
  return CommandOutput("/usr/bin/python3 objects.py '" + path + "' 2>&1");
}

} // namespace

// A reader finds every object as it was, whichever pieces cairo wrote it
// in; the small ones no longer stand as text in the file.
TEST(ObjectPacker, ObjectsReadTheSameWhateverThePieces) {
  ScratchDir dir;
  const std::string original = CairoLikePdf();
  const std::string packed = Packed(original, original.size());
  for (std::size_t piece : {1, 5, 64})
    EXPECT_EQ(Packed(original, piece), packed) << "pieces of " << piece;
  WriteFile("original.pdf", original);
  WriteFile("packed.pdf", packed);
  const std::string expected = Objects("original.pdf");
  ASSERT_NE(expected.find("1  endobj ) stream\\n(nested) 100%"), std::string::npos) << expected;
  EXPECT_EQ(Objects("packed.pdf"), expected);
  EXPECT_EQ(packed.find("/Title"), std::string::npos) << packed;
  EXPECT_NE(packed.find("BT (endobj) Tj ET endstream-ish"), std::string::npos) << packed;
  EXPECT_EQ(packed.rfind("%PDF-1.5\n", 0), 0u);
}
