/*
 * Moves a script reader from one source file to the next and decides when a chain must stop. Files
 * are compared by device and inode, so two spellings or links to one file count as the same.
 * Follow closes the current file first, then looks the name up, tests it against the output and
 * the files already read, and only then opens it. When a file list was set beforehand, it steps
 * through that list by position instead and makes none of those tests.
 */
#include "formatter/source_chain.h"

#include <sys/stat.h>

#include "formatter/script_text.h"
#include "platform/system/dos_path.h"

namespace formatter {

namespace {
// Keeps the slash so a name can be appended directly: "a/b.txt" gives "a/", and "b.txt" gives an
// empty string.
std::string DirectoryOf(const std::string& path) {
  std::size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}
} // namespace

// An inode number is unique only within its device, so both are kept. On failure `id` is left
// untouched.
bool SourceChain::IdentityOf(const std::string& path, FileIdentity& id) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

NoticeKind ChainNoticeKind(ChainResult result) {
  switch (result) {
  case ChainResult::refused:
    return NoticeKind::chainRefused;
  case ChainResult::isTheOutput:
    return NoticeKind::chainIsTheOutput;
  default:
    return NoticeKind::chainMissing;
  }
}

std::string ChainsToOutputNotice(std::string_view name) {
  return "You can't overwrite " + std::string(platform::DosBaseName(name)) + ": your script chains to it!";
}

// The pointer leads into `chained` and lasts only until that vector changes. Entries that no
// longer exist are skipped.
const ChainedFile* FindChainedFile(const std::vector<ChainedFile>& chained, const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return nullptr;
  for (const ChainedFile& file : chained) {
    struct stat other {};
    if (::stat(file.path.c_str(), &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino)
      return &file;
  }
  return nullptr;
}

SourceChain::SourceChain(const std::string& firstPath, const std::string& outputPath) {
  if (FileIdentity id; IdentityOf(firstPath, id)) filesRead_.push_back(id);
  // An output that does not exist yet cannot be a file of the chain.
  guardsOutput_ = !outputPath.empty() && IdentityOf(outputPath, output_);
}

ChainStep SourceChain::Follow(std::string_view line, platform::TextReader& source) {
  const std::string current = source.Path();
  source.Close();
  ChainStep step;
  step.name = UpperCase(TrimTrailing(Columns(line, 5, 14)));
  const std::string& name = step.name;
  if (files_ != nullptr) {
    // The files were found and checked when the chain was first read.
    if (read_ < files_->size() && !name.empty() && source.Open((*files_)[read_])) {
      ++read_;
      return step;
    }
    step.result = ChainResult::missing;
    step.message = "I can't find " + name + " to chain.";
    return step;
  }
  auto missing = [&] {
    step.result = ChainResult::missing;
    step.message = "I can't find " + name + " to chain.";
    return step;
  };
  if (name.empty()) return missing();
  std::string path = platform::ResolveDosPath(name);
  FileIdentity id{};
  bool found = IdentityOf(path, id);
  const std::string normal = platform::NormaliseDosPath(name);
  // An absolute name, or a current file without a directory part, gets no second lookup.
  if (!found && !normal.empty() && normal[0] != '/' && !DirectoryOf(current).empty()) {
    path = platform::ResolveDosPath(DirectoryOf(current) + normal);
    found = IdentityOf(path, id);
  }
  if (found && guardsOutput_ && id == output_) {
    step.result = ChainResult::isTheOutput;
    step.message = ChainsToOutputNotice(name);
    return step;
  }
  if (found) {
    for (const FileIdentity& seen : filesRead_) {
      if (seen == id) {
        step.result = ChainResult::refused;
        step.message = "Can't chain from AND to " + std::string(platform::DosBaseName(name)) + "!";
        return step;
      }
    }
  }
  // A file that exists but cannot be opened counts as missing, and is not recorded as read.
  if (!found || !source.Open(path)) return missing();
  filesRead_.push_back(id);
  ++read_;
  if (followed_ != nullptr) followed_->push_back(path);
  return step;
}

} // namespace formatter
