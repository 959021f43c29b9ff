// What a formatting run tells the person watching it, and asks of them.
//
// The formatter, the prompter and the scene sort never touch the screen: they
// report through this interface. The interactive drivers fill it with the
// progress boxes, notices and questions of the screens; the batch mode leaves
// most of it empty and writes notices to standard error. Every method has a
// harmless default, so a caller overrides only what it shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/text_width.h"

namespace formatter {

enum class NoticeKind {
  chainRefused,     // "Can't chain from AND to " ... "!"
  chainMissing,     // "I can't find " ... " to chain."
  chainIsTheOutput, // "You can't overwrite " ... ": your script chains to it!"
  stopBeforeStart,  // kStopBeforeStart, below
  stopBeforeFirstPage,
  stopBeforeFirstScene,
  charactersReplaced, // UTF-8 characters with no code-page-437 form became "?"
};

// The notice of a stop page or scene before the start, in every output and
// in the batch mode.
inline constexpr const char* kStopBeforeStart = "You're set to STOP printing before you START!";

// The notice of a run whose UTF-8 text went into code page 437.
std::string ReplacedCharactersNotice(std::uint64_t count);
// The places of the bytes of a run's UTF-8 files that were not UTF-8, one
// line each ("NATURE.ASC line 12: byte 0xEF is not UTF-8, printed as ?"),
// and a last line with the count of those left out; none for a clean run.
std::vector<std::string> NotUtf8Lines(const platform::RunEncoding& encoding);

class RunEvents {
public:
  virtual ~RunEvents() = default;

  // progressCount went up (a source or work-file line was read).
  virtual void ShowProgress(std::uint64_t /*progressCount*/) {}
  // The count box is reset to an empty field (before a pass that counts anew).
  virtual void ClearProgress() {}
  // A chain to `chainName` is about to be followed.
  virtual void Chaining(const std::string& /*chainName*/) {}
  // A problem the user can correct; `message` is the text to show.
  virtual void Notice(NoticeKind /*kind*/, const std::string& /*message*/) {}
  // Bytes of the text were not UTF-8 and were read as "?": NotUtf8Lines.
  virtual void NotUtf8(const std::vector<std::string>& /*lines*/) {}
  // The page is less than 8 lines longer than the lines per page.
  virtual void PageLengthWarning(int /*linesPerPage*/, int /*pageLength*/) {}

  // Printer output only: called after every character or line sent. Returns
  // true when the user has asked to abandon printing.
  virtual bool CheckAbandon() { return false; }
  // Printer output only: the pause between pages or copies.
  virtual void PrintPause() {}

  // A disk output begins (the "printing to the disk file" box).
  virtual void DiskOutputStarted(const std::string& /*outputName*/) {}
  // A copy begins. `printingOn` is false while pages or scenes before the
  // start are laid out but not written; `unit` is "page" or "scene".
  virtual void CopyStarted(bool /*printingOn*/, const std::string& /*unit*/, int /*start*/, int /*current*/) {
  }
  // While skipping: the page or scene now being laid out.
  virtual void SkippingAt(int /*current*/) {}
  // The start page or scene has been reached: output is written from here.
  virtual void PrintingReached() {}
  // The stop page or scene has been passed: nothing more is written.
  virtual void PrintingStopped() {}
  // The title block is being written (shown as "Title"), then finished.
  virtual void TitleStarted() {}
  virtual void TitleFinished() {}
};

// The events of a run nobody watches.
inline RunEvents& SilentEvents() {
  static RunEvents silent;
  return silent;
}

} // namespace formatter
