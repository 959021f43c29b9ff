// libFuzzer target for the formatter: a script, and the scripts it chains to,
// through the two-column output, the prompter and the scene sort, for the
// printer, the screen file or a disk file.
//
// Input: two control bytes, then the script bytes. Each "\n#FILE\n" in them
// starts the next file: A.ASC is the script, B.ASC and C.ASC the files a
// ".CH" can reach (a missing one is a chain error, as in use).
//   byte 0: bits 0-1 the output (two-column, prompter, scene sort; 3 is the
//           two-column output again, from the second page on), bits 2-3 the
//           destination (printer, screen, disk, disk), bit 4 two copies.
//   byte 1: prompter: bits 0-1 the width (15, 24, 40, 60), bits 2-3 the
//           spacing, bits 4-5 the column position, bit 6 pages instead of
//           across the perfs; scene sort: bits 0-1 the lines per scene (1, 2,
//           5, all), bit 2 group pages; bit 7 start at scene or page 2.
// Checks: no crash, no undefined behaviour, no exception but the fatal error
// of a failed write, and no work file ("!...") left after a run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "formatter/run_events.h"
#include "formatter/two_column_job.h"
#include "platform/fatal_error.h"
#include "platform/text_file.h"
#include "prompter/prompter_run.h"
#include "scenesort/scene_index.h"
#include "scenesort/scene_listing.h"

namespace {

constexpr std::string_view kFileMark = "\n#FILE\n";
constexpr const char* kFileNames[] = {"A.ASC", "B.ASC", "C.ASC"};
constexpr const char* kOutputName = "OUT";

std::string scratchDirectory;

void RemoveScratchDirectory() {
  for (const char* name : kFileNames)
    ::unlink(name);
  ::unlink(kOutputName);
  ::rmdir(scratchDirectory.c_str());
}

// The formatter makes its work files in the current directory: each process
// works in a directory of its own, gone again when the process ends.
void EnterScratchDirectory() {
  if (!scratchDirectory.empty()) return;
  std::string pattern = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  pattern += "/folioframe-fuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) std::abort();
  scratchDirectory = pattern;
  std::atexit(RemoveScratchDirectory);
}

void WriteSources(std::string_view bytes) {
  for (const char* name : kFileNames) {
    if (bytes.data() == nullptr) {
      ::unlink(name);
      continue;
    }
    const std::size_t mark = bytes.find(kFileMark);
    const std::string_view part = bytes.substr(0, mark);
    platform::TextWriter out;
    if (!out.Create(name)) std::abort();
    out.Write(part);
    out.Close();
    bytes = mark == std::string_view::npos ? std::string_view() : bytes.substr(mark + kFileMark.size());
  }
}

formatter::Destination DestinationOf(std::uint8_t control) {
  switch ((control >> 2) & 3) {
  case 0:
    return formatter::Destination::printer;
  case 1:
    return formatter::Destination::screen;
  default:
    return formatter::Destination::disk;
  }
}

void TwoColumn(std::uint8_t control, platform::TextWriter& out) {
  formatter::ScriptSettings settings;
  formatter::SplitState split;
  formatter::OutputSettings output;
  formatter::SceneTable scenes;
  formatter::TwoColumnJob job(settings, split, output, scenes, formatter::SilentEvents());
  platform::TextReader source;
  if (!source.Open(kFileNames[0])) std::abort();
  split.sourcePath = kFileNames[0];
  split.sourceName = kFileNames[0];
  split.blockStart = true;
  output.printTo = DestinationOf(control);
  output.copies = control & 16 ? 2 : 1;
  output.startPage = (control & 3) == 3 ? 2 : 1;
  output.skipping = output.startPage != 1;
  output.titleDoubleSpacing = true;
  output.outputName = kOutputName;
  if (job.Split(source) == formatter::SplitResult::abandoned) return;
  if (output.startPage < settings.firstPageNumber) output.startPage = settings.firstPageNumber;
  job.Compose(out);
}

void Prompter(std::uint8_t control, std::uint8_t options, platform::TextWriter& out) {
  static constexpr int kWidths[] = {15, 24, 40, 60};
  static constexpr const char* kSpacings[] = {"Single", "Double", "Triple", "Double"};
  static constexpr const char* kPositions[] = {"Centered", "Left", "Right", "Centered"};
  formatter::ScriptSettings script;
  prompter::PrompterSettings settings;
  prompter::PrompterHeader header;
  settings.printTo = DestinationOf(control);
  settings.copies = control & 16 ? 2 : 1;
  settings.columnWidth = kWidths[options & 3];
  settings.lineSpacing = kSpacings[(options >> 2) & 3];
  settings.columnPosition = kPositions[(options >> 4) & 3];
  settings.acrossPerfs = (options & 64) == 0;
  settings.startScene = options & 128 ? 2 : 1;
  prompter::PrompterContext context{script, settings, header, kOutputName, formatter::SilentEvents()};
  prompter::RunPrompterOutput(context, kFileNames[0], out);
}

void SceneSort(std::uint8_t control, std::uint8_t options, platform::TextWriter& out) {
  static constexpr int kLines[] = {1, 2, 5, 9999};
  formatter::ScriptSettings settings;
  formatter::SplitState split;
  formatter::OutputSettings output;
  output.printTo = DestinationOf(control);
  output.sortCopies = control & 16 ? 2 : 1;
  output.linesPerScene = kLines[options & 3];
  output.separateGroupPages = (options & 4) != 0;
  output.startPage = options & 128 ? 2 : 1;
  output.outputName = kOutputName;
  platform::TextReader source;
  if (!source.Open(kFileNames[0])) std::abort();
  split.sourcePath = kFileNames[0];
  split.sourceName = kFileNames[0];
  scenesort::SceneSortData data;
  scenesort::PrepareContext prepare{settings, split, output, formatter::SilentEvents()};
  if (scenesort::PrepareSceneSort(prepare, source, data) != scenesort::PrepareResult::completed) return;
  scenesort::ListingContext listing{settings, output, formatter::SilentEvents()};
  scenesort::RunSceneSortOutput(listing, data, out);
}

void AbortOnLeftWorkFiles() {
  DIR* dir = ::opendir(".");
  if (dir == nullptr) std::abort();
  while (const dirent* entry = ::readdir(dir))
    if (entry->d_name[0] == '!') std::abort();
  ::closedir(dir);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  EnterScratchDirectory();
  const std::uint8_t control = data[0], options = data[1];
  WriteSources(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
  {
    platform::TextWriter out;
    if (!out.Create(kOutputName)) std::abort();
    try {
      switch (control & 3) {
      case 1:
        Prompter(control, options, out);
        break;
      case 2:
        SceneSort(control, options, out);
        break;
      default:
        TwoColumn(control, out);
        break;
      }
      out.Close();
    } catch (const platform::FatalError&) {
      // A write that failed (a full disk): the program's own way to end.
      out.Discard();
    }
  }
  AbortOnLeftWorkFiles();
  ::unlink(kOutputName);
  return 0;
}
