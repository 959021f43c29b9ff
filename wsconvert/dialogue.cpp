/*
 * Asks for the two names in turn, each loop repeating until its name can be used, then copies from
 * the open input to the output and makes the result final with Commit. A refusal the user can
 * correct is written to the dialogue and asked again; an error from Create, the copy or Commit
 * goes through Fail and gives status 1. The early returns do no cleanup of their own: the
 * destructors of InputFile and OutputFile close the files and drop an uncommitted temporary file.
 */
#include "wsconvert/dialogue.h"

#include <cstring>
#include <string>

#include "wsconvert/convert.h"
#include "wsconvert/files.h"
#include "wsconvert/names.h"

namespace wsconvert {

namespace {

constexpr char kBell = 7;

// The name as the user gave it, its file's own name as it is on disk (which
// a name typed in another case found).
std::string NameOnDisk(const std::string& typed, const std::string& path) {
  // The directory part comes from the typed name and the last part from the path: "DOCS/A.TXT"
  // found as "docs/a.txt" is shown as "DOCS/a.txt".
  const std::size_t typedCut = typed.find_last_of('/');
  const std::size_t pathCut = path.find_last_of('/');
  return (typedCut == std::string::npos ? std::string() : typed.substr(0, typedCut + 1)) +
         (pathCut == std::string::npos ? path : path.substr(pathCut + 1));
}

void Fail(Console& console, const char* what, const std::string& name, int err) {
  console.Error(std::string("wsconvert: ") + what + " " + name + ": " + std::strerror(err));
}

} // namespace

int RunConversion(Console& console) {
  console.ClearScreen();

  InputFile input;
  std::string wordStarName;
  for (;;) {
    console.Write("WordStar file to be converted to ASCII: ");
    std::optional<std::string> answer = console.ReadLine();
    if (!answer || answer->empty()) return 0;
    wordStarName = UpperCaseName(*answer);
    if (input.Open(wordStarName) == 0) break;
    console.Write(std::string(1, kBell) + "\n" + wordStarName + " doesn't exist.  Try again.  \n\n");
  }

  std::string asciiName;
  OutputTarget target;
  for (;;) {
    console.Write("\nName of ASCII file to be created: ");
    std::optional<std::string> answer = console.ReadLine();
    if (!answer || answer->empty()) return 0;
    asciiName = UpperCaseName(*answer);
    target = InspectTarget(asciiName);
    // Device and inode also match through links and other spellings. They are filled in only for a
    // target that exists, hence the test of kind first.
    const bool sameFile = target.kind != OutputTarget::targetMissing && target.device == input.Device() &&
                          target.inode == input.Inode();
    if (asciiName == wordStarName || sameFile) {
      console.Write(std::string(1, kBell) + "\n" + asciiName +
                    " is your WordStar file.\nGive your ASCII file a different name.\n");
      continue;
    }
    // A directory is not offered for overwriting; it goes on to Create, which refuses it with
    // EISDIR.
    if (target.kind == OutputTarget::targetFile || target.kind == OutputTarget::targetOther) {
      console.Write(std::string(1, kBell) + "\n" + NameOnDisk(asciiName, target.path) + " already exists. Overwrite? (Y/N) ");
      std::optional<unsigned char> key = console.ReadKey();
      // No key, as at the end of input, counts as no.
      const bool yes = key && (*key == 'Y' || *key == 'y');
      console.Write(yes ? "Y\n" : "N\n");
      if (!yes) continue;
    }
    break;
  }

  OutputFile output;
  if (int err = output.Create(target)) {
    Fail(console, "cannot create ASCII file", asciiName, err);
    return 1;
  }
  CopyResult copy = CopyWordStar(input.Descriptor(), output.Descriptor());
  if (copy.error != 0) {
    if (copy.reading)
      Fail(console, "cannot read WordStar file", wordStarName, copy.error);
    else
      Fail(console, "cannot write ASCII file", asciiName, copy.error);
    return 1;
  }
  if (int err = output.Commit()) {
    Fail(console, "cannot write ASCII file", asciiName, err);
    return 1;
  }
  const std::string inputName = NameOnDisk(wordStarName, input.Path());
  input.Close();
  console.Write("\n\nWordStar file " + inputName + " has been copied to ASCII file " +
                NameOnDisk(asciiName, target.path) + ".\n");
  return 0;
}

} // namespace wsconvert
