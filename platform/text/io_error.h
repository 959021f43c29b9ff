// The failure of a read or a write, as the text files raise it.
//
// It carries a DOS-style run-time error code and the place where it happened.
// The text room raises it and knows no more of it; the system room names it
// FatalError and carries it to the edge of the program, where the exit chain
// runs (see platform/system/fatal_error.h).
#pragma once

#include <string>

namespace platform {

// DOS-style run-time error codes the program distinguishes.
enum DosCode : int {
  dosFileNotFound = 2,
  dosPathNotFound = 3,
  dosTooManyFiles = 4,
  dosAccessDenied = 5,
  dosReadError = 100,
  dosDiskFull = 101,
  dosWriteProtected = 150,
  dosPrinterFailure = 160,
};

// Numbered call sites: the "address" of a fatal error. The segment names the
// subsystem, the offset the operation; both are stable from run to run.
struct ErrorPlace {
  int segment = 0;
  int offset = 0;
};

// Every place a fatal error can come from. The fatal-error screen shows the
// pair as the error's address, so a value never changes once given.
namespace place {
// 1: the batch mode
inline constexpr ErrorPlace batchCommitOutput{1, 10}; // the finished output takes its name
inline constexpr ErrorPlace batchWriteOutput{1, 20};
// 2: text files and work files
inline constexpr ErrorPlace readText{2, 1};
inline constexpr ErrorPlace readTextBackwards{2, 2};
inline constexpr ErrorPlace createWorkFile{2, 20};
inline constexpr ErrorPlace workFileTaken{2, 21}; // every name tried is taken
inline constexpr ErrorPlace writeLeftColumn{2, 30};
inline constexpr ErrorPlace writeRightColumn{2, 31};
// 3: the page composer
inline constexpr ErrorPlace openLeftColumn{3, 1};
inline constexpr ErrorPlace openRightColumn{3, 2};
// 4: the printer
inline constexpr ErrorPlace openPrinter{4, 1};
inline constexpr ErrorPlace writePrinter{4, 2};
inline constexpr ErrorPlace startPdfPrinter{4, 3};
// 6: file selection
inline constexpr ErrorPlace openSource{6, 1};
// 7: disk and screen output
inline constexpr ErrorPlace createDiskOutput{7, 1};
inline constexpr ErrorPlace writeDiskOutput{7, 2};
inline constexpr ErrorPlace writeScreenFile{7, 3};
// 8: the prompter
inline constexpr ErrorPlace openPrompterSource{8, 1};
inline constexpr ErrorPlace openPrompterChain{8, 2};
// 9: the scene sort
inline constexpr ErrorPlace writeSceneRecords{9, 1};
inline constexpr ErrorPlace openSceneRecords{9, 2};
inline constexpr ErrorPlace readSceneRecords{9, 3};
inline constexpr ErrorPlace sceneRecordsCutShort{9, 4};
inline constexpr ErrorPlace writeComposedScenes{9, 5};
inline constexpr ErrorPlace openComposedScenes{9, 6};
// 10: the screen-file viewer
inline constexpr ErrorPlace openScreenFile{10, 1};
// 12: the PDF writer
inline constexpr ErrorPlace writePdf{12, 1};
} // namespace place

struct IoError {
  int code = 0;
  ErrorPlace place;
  std::string path;    // the file concerned, for messages outside the screen
  int systemError = 0; // the errno value behind the code, 0 if none
  // The whole cause in words, where the code and one file cannot tell it
  // (every folder a work file was tried in); empty otherwise.
  std::string description{};
};

// The DOS code for a failed system call, from its errno value. `writing` tells
// a failed write from a failed read where the errno alone does not.
int DosCodeForErrno(int err, bool writing);

// Raises an IoError for the errno value `err`.
[[noreturn]] void RaiseIoError(int err, bool writing, ErrorPlace place, const std::string& path);

} // namespace platform
