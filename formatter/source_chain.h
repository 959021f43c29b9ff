// Chaining from one script source file to the next (.CH), as the column
// split and the prompter both follow it.
//
// The chain names a file in columns 5 to 18 of the command line, upper-cased.
// A relative name is looked for in the current directory, then beside the
// file that chains to it; names match without regard to case. A chain back to
// any file already read would never end, so it is refused. A chain to the
// file the output is going to replace is refused too: the output would
// destroy a part of its own script.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "formatter/run_events.h"
#include "formatter/script_settings.h"
#include "platform/text/text_file.h"

namespace formatter {

enum class ChainResult {
  followed,
  refused,     // a file already read
  missing,     // no file of that name, or it cannot be read
  isTheOutput, // the file the output replaces
};

// The notice that tells a chain that was not followed.
NoticeKind ChainNoticeKind(ChainResult result);

// The notice of a chain to the file the output replaces, `name` as the
// script gives it.
std::string ChainsToOutputNotice(std::string_view name);

// Whether `path` is one of the files of `chained` (links followed): the one
// it is, or null.
const ChainedFile* FindChainedFile(const std::vector<ChainedFile>& chained, const std::string& path);

struct ChainStep {
  ChainResult result = ChainResult::followed;
  std::string name;    // the chain name as the script gives it, upper-cased
  std::string message; // the notice for a refused or missing chain
};

class SourceChain {
public:
  // `firstPath` is the file read first; a chain back to it is refused too.
  // `outputPath`, when given, is the file the output will replace (links
  // followed); a chain to it is refused before it is read.
  explicit SourceChain(const std::string& firstPath, const std::string& outputPath = {});

  // Closes `source` and opens in it the file the chain line `line` names.
  ChainStep Follow(std::string_view line, platform::TextReader& source);

  // The path of each file followed is added to `followed`, in order.
  void RecordInto(std::vector<std::string>* followed) { followed_ = followed; }
  // A reading of files known already (copies of a chain read before):
  // `files` holds them in order, the first file first, and each chain leads
  // to the next of them; no name is looked up and nothing else is opened.
  void FollowTo(const std::vector<std::string>* files) { files_ = files; }
  // Files read so far, the first included: the chain stands in the last.
  std::size_t FilesRead() const { return read_; }
  // With FollowTo: the reading goes on in file `index` (from 0), as if the
  // chains before it had been followed.
  void ResumeIn(std::size_t index) { read_ = index + 1; }

private:
  struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
  };
  static bool IdentityOf(const std::string& path, FileIdentity& id);

  std::vector<FileIdentity> filesRead_;
  std::vector<std::string>* followed_ = nullptr;
  const std::vector<std::string>* files_ = nullptr;
  std::size_t read_ = 1;
  FileIdentity output_{};
  bool guardsOutput_ = false;
};

} // namespace formatter
