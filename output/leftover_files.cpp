/*
 * Works out which folder an output belongs to and clears the folders a run would use of abandoned
 * files, passing IsLeftoverName as the filter that limits removal to work files and partial
 * outputs.
 */
#include "output/leftover_files.h"

#include <sys/stat.h>

#include "formatter/work_files.h"
#include "output/output_names.h"
#include "platform/system/temp_files.h"

namespace output {

namespace {
bool IsLeftoverName(std::string_view name) {
  return formatter::IsWorkFileName(name) || IsPartialOutputName(name);
}
} // namespace

std::string OutputFolder(const std::string& outputPath) {
  if (outputPath.empty() || outputPath == "-") return "";
  struct stat st {};
  // An output that does not exist yet fails stat and still yields its folder.
  if (::stat(outputPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return "";
  const std::size_t cut = outputPath.find_last_of('/');
  if (cut == std::string::npos) return ".";
  // "/a.txt" gives "/" and "out/a.txt" gives "out".
  return outputPath.substr(0, cut == 0 ? 1 : cut);
}

int RemoveLeftoverFiles(const std::string& outputFolder) {
  int removed = 0;
  for (const std::string& folder : formatter::WorkFolders(outputFolder))
    removed += platform::RemoveAbandonedTempFiles(folder, IsLeftoverName);
  return removed;
}

std::string LeftoverFilesNotice(int removed) {
  return "Removed " + std::to_string(removed) + (removed == 1 ? " work file" : " work files") +
         " left by an earlier run that ended early.";
}

} // namespace output
