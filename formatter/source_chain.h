// Chaining from one script source file to the next (.CH), as the column
// split and the prompter both follow it.
//
// The chain names a file in columns 5 to 18 of the command line, upper-cased.
// A relative name is looked for in the current directory, then beside the
// file that chains to it; names match without regard to case. A chain back to
// any file already read would never end, so it is refused.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "platform/text_file.h"

namespace formatter {

enum class ChainResult { followed, refused, missing };

struct ChainStep {
  ChainResult result = ChainResult::followed;
  std::string name;    // the chain name as the script gives it, upper-cased
  std::string message; // the notice for a refused or missing chain
};

class SourceChain {
public:
  // `firstPath` is the file read first; a chain back to it is refused too.
  explicit SourceChain(const std::string& firstPath);

  // Closes `source` and opens in it the file the chain line `line` names.
  ChainStep Follow(std::string_view line, platform::TextReader& source);

private:
  struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
  };
  static bool IdentityOf(const std::string& path, FileIdentity& id);

  std::vector<FileIdentity> filesRead_;
};

} // namespace formatter
