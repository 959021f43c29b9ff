#include "pdf/object_packer.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <string>

#include "pdf/poppler.h"
#include "test_dir.h"

using namespace testing_support;

namespace {

// A one-page PDF written the way cairo writes one, in cairo's order: the
// page's content, its entry of the parent tree and the page; at the end
// the page tree, the structure, the information and the catalog. With what
// could mislead a reader of its objects: the words "endobj" and "stream"
// and references inside strings and stream data, escaped parentheses,
// comments, an indirect length, references to objects written later.
std::string CairoLikePart(const std::string& text, const std::string& title) {
  const std::string data = "BT (" + text + " endobj 1 0 R) Tj ET endstream-ish";
  const std::pair<int, std::string> objects[] = {
      {4, "<< /Length 5 0 R\n>>\nstream\n" + data + "\nendstream\n"},
      {5, "   " + std::to_string(data.size()) + "\n"},
      {7, "[\n  11 0 R\n  12 0 R\n]\n"},
      {3, "<< /Type /Page % 1\n   /Parent 1 0 R\n   /MediaBox [ 0 0 612 792 ]\n   /Contents 4 0 R\n"
          "   /StructParents 0\n>>\n"},
      {1, "<< /Type /Pages\n   /Kids [ 3 0 R ]\n   /Count 1\n>>\n"},
      {8, "<< /Nums [\n   0 7 0 R\n  ]\n>>\n"},
      {9, "<< /Type /StructElem\n   /S /Document\n   /P 10 0 R\n   /K [ 11 0 R 12 0 R ]\n>>\n"},
      {11, "<< /Type /StructElem\n   /S /P\n   /P 9 0 R\n   /Pg 3 0 R\n   /K 0\n>>\n"},
      {12, "<< /Type /StructElem\n   /S /P\n   /P 9 0 R\n   /Pg 3 0 R\n   /K 1\n>>\n"},
      {10, "<< /Type /StructTreeRoot\n   /ParentTree 8 0 R\n   /K [ 9 0 R ]\n>>\n"},
      {6, "<< /Producer (cairo)\n   /Title (" + title + ")\n>>\n"},
      {2, "<< /Type /Catalog % the root\n   /Pages 1 0 R\n   /StructTreeRoot 10 0 R\n>>\n"},
  };
  std::string pdf = "%PDF-1.5\n%\xb5\xed\xae\xfb\n";
  std::vector<std::size_t> offsets(13);
  for (const auto& [n, object] : objects) {
    offsets[static_cast<std::size_t>(n)] = pdf.size();
    pdf += std::to_string(n) + " 0 obj\n" + object + "endobj\n";
  }
  const std::size_t at = pdf.size();
  pdf += "xref\n0 13\n0000000000 65535 f \n";
  for (std::size_t n = 1; n < offsets.size(); ++n) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[n]);
    pdf += entry;
  }
  return pdf + "trailer\n<< /Size 13\n   /Root 2 0 R\n   /Info 6 0 R\n>>\nstartxref\n" + std::to_string(at) +
         "\n%%EOF\n";
}

// Three parts (or `count`, the three over again) in pieces of `piece` bytes,
// the long lists going to the temporary file past `held` numbers; a bookmark
// on each page, and labels.
std::string Packed(std::size_t piece, std::size_t held = pdf::ObjectPacker::kNumbersHeld, int count = 3) {
  std::string out;
  pdf::ObjectPacker packer([&](std::string_view bytes) { out += bytes; }, held);
  const std::string parts[] = {CairoLikePart("first", "Draft 1 0 R"), CairoLikePart("second", "Draft 2"),
                               CairoLikePart("third", "Cut \\) 2 0 R endobj stream\n(nested) 100%")};
  const char* bookmarks[] = {"Open (1 0 R) \\", "東京の店", "Close"};
  const int labels[] = {4, 4, 9};
  for (int n = 0; n < count; ++n) {
    const auto k = static_cast<std::size_t>(n % 3);
    packer.BeginPart();
    if (n == count - 1) packer.LastPart();
    packer.AddBookmark(n, bookmarks[k], 36, 700.5);
    packer.AddPageLabel(labels[k]);
    for (std::size_t i = 0; i < parts[k].size(); i += piece)
      packer.Write(std::string_view(parts[k]).substr(i, piece));
  }
  packer.Finish();
  return out;
}

// Reads a packed file back strictly: its pages' contents, title, bookmarks,
// labels, structure and parent tree.
const char* const kReadBack =
    "import sys, pypdf\n"
    "r = pypdf.PdfReader(sys.argv[1], strict=True)\n"
    "pages = [p.indirect_reference.idnum for p in r.pages]\n"
    "for p in r.pages: print(p.get_contents().get_data())\n"
    "print(r.metadata.title)\n"
    "for o in r.outline: print(o.title, '@', r.get_destination_page_number(o) + 1, o.top)\n"
    "print('labels:', *r.page_labels)\n"
    "root = r.trailer['/Root']['/StructTreeRoot']\n"
    "for d in root['/K']:\n"
    "    d = d.get_object()\n"
    "    print(d['/S'], *[(e['/S'], pages.index(e.raw_get('/Pg').idnum) + 1, e['/K'])\n"
    "                    for e in (k.get_object() for k in d['/K'])])\n"
    "tree = {}\n"
    "for leaf in root['/ParentTree']['/Kids']:\n"
    "    a = leaf.get_object()['/Nums']\n"
    "    tree.update((a[i], a[i + 1].get_object()) for i in range(0, len(a), 2))\n"
    "print(*[[pages.index(e.get_object().raw_get('/Pg').idnum) + 1 for e in tree[p['/StructParents']]]\n"
    "        for p in r.pages])\n";

} // namespace

// The parts read as one document, strictly, whichever pieces they came in
// and wherever the long lists waited: their pages in order under one root,
// one structure whose parent tree keys are the pages' places, the strings
// and stream data as they were, the last part's information, the bookmarks
// and labels given.
TEST(ObjectPacker, PartsReadAsOneDocumentWhateverThePieces) {
  ScratchDir dir;
  const std::string packed = Packed(1 << 20);
  for (std::size_t piece : {1, 5, 64})
    EXPECT_EQ(Packed(piece), packed) << "pieces of " << piece;
  WriteFile("packed.pdf", packed);
  WriteFile("spilled.pdf", Packed(64, 1));
  EXPECT_NE(ReadFile("spilled.pdf"), packed);
  WriteFile("read.py", kReadBack);
  const std::string expected = "b'BT (first endobj 1 0 R) Tj ET endstream-ish'\n"
                               "b'BT (second endobj 1 0 R) Tj ET endstream-ish'\n"
                               "b'BT (third endobj 1 0 R) Tj ET endstream-ish'\n"
                               "Cut ) 2 0 R endobj stream\n(nested) 100%\n"
                               "Open (1 0 R) \\ @ 1 700.5\n"
                               "東京の店 @ 2 700.5\n"
                               "Close @ 3 700.5\n"
                               "labels: 4 4 9\n"
                               "/Document ('/P', 1, 0) ('/P', 1, 1) ('/P', 2, 0) ('/P', 2, 1) ('/P', 3, 0) ('/P', 3, 1)\n"
                               "[1, 1] [2, 2] [3, 3]\n";
  EXPECT_EQ(CommandOutput("/usr/bin/python3 read.py packed.pdf 2>&1"), expected);
  EXPECT_EQ(CommandOutput("/usr/bin/python3 read.py spilled.pdf 2>&1"), expected);
  // The small objects are packed; the earlier parts' information is gone.
  EXPECT_EQ(packed.find("/Producer"), std::string::npos);
  EXPECT_EQ(packed.find("Draft"), std::string::npos);
  EXPECT_EQ(packed.rfind("%PDF-1.5\n", 0), 0u);
  EXPECT_EQ(packed.find("%PDF-1.5", 1), std::string::npos);
}

// A file of more objects than the cross-reference entries held in memory:
// the older entries wait in the temporary file, those of objects written
// late (the page tree's root, the bookmarks) set there, and the file reads
// as the one whose entries all stayed in memory.
TEST(ObjectPacker, EntriesInTheTemporaryFileReadAsThoseInMemory) {
  ScratchDir dir;
  WriteFile("read.py", kReadBack);
  WriteFile("held.pdf", Packed(4096, pdf::ObjectPacker::kNumbersHeld, 700));
  WriteFile("spilled.pdf", Packed(4096, 1, 700));
  const std::string held = CommandOutput("/usr/bin/python3 read.py held.pdf 2>&1");
  EXPECT_NE(held.find("labels: 4 4 9 4 4 9"), std::string::npos) << held.substr(0, 400);
  EXPECT_EQ(CommandOutput("/usr/bin/python3 read.py spilled.pdf 2>&1"), held);
}
