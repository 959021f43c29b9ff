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
// of a failed write, no work file ("!...") left after a run, and the same
// two-column bytes whether the split and the composer run one after the
// other or at once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "formatter/run_events.h"
#include "formatter/two_column_job.h"
#include "platform/system/fatal_error.h"
#include "platform/text/text_file.h"
#include "prompter/prompter_run.h"
#include "scenesort/scene_index.h"
#include "scenesort/scene_listing.h"

namespace {

constexpr std::string_view kFileMark = "\n#FILE\n";
constexpr const char* kFileNames[] = {"A.ASC", "B.ASC", "C.ASC"};
constexpr const char* kOutputName = "OUT";
constexpr const char* kOverlappedName = "OUT2";

std::string scratchDirectory;

void RemoveScratchDirectory() {
  for (const char* name : kFileNames)
    ::unlink(name);
  ::unlink(kOutputName);
  ::unlink(kOverlappedName);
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

std::string ReadBytes(const char* name) {
  std::string bytes;
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  char block[4096];
  for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;)
    bytes.append(block, static_cast<std::size_t>(got));
  ::close(fd);
  return bytes;
}

// The two-column output, split then composed, or (overlapped) both at once.
formatter::ComposeResult TwoColumnRun(std::uint8_t control, platform::TextWriter& out, bool overlapped,
                                      bool& abandoned) {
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
  auto fromFirstPage = [](const formatter::ScriptSettings& script, formatter::OutputSettings& to) {
    if (to.startPage < script.firstPageNumber) to.startPage = script.firstPageNumber;
  };
  abandoned = false;
  if (overlapped) {
    const formatter::TwoColumnJob::Overlapped run = job.SplitAndCompose(source, out, fromFirstPage);
    abandoned = run.split == formatter::SplitResult::abandoned;
    return run.compose;
  }
  if (job.Split(source) == formatter::SplitResult::abandoned) {
    abandoned = true;
    return formatter::ComposeResult::done;
  }
  fromFirstPage(settings, output);
  return job.Compose(out);
}

// Both ways give the same bytes and the same ending.
void TwoColumn(std::uint8_t control, platform::TextWriter& out) {
  bool abandoned = false;
  const formatter::ComposeResult result = TwoColumnRun(control, out, false, abandoned);
  out.Close();
  platform::TextWriter again;
  if (!again.Create(kOverlappedName)) std::abort();
  bool abandonedAgain = false;
  const formatter::ComposeResult resultAgain = TwoColumnRun(control, again, true, abandonedAgain);
  again.Close();
  if (abandoned != abandonedAgain) std::abort();
  if (!abandoned && (result != resultAgain || ReadBytes(kOutputName) != ReadBytes(kOverlappedName)))
    std::abort();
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
  ::unlink(kOverlappedName);
  return 0;
}
