#include "shell/manual_location.h"

#include <filesystem>
#include <system_error>

namespace shell {

namespace fs = std::filesystem;

namespace {

bool IsFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

} // namespace

std::string ProgramManualPath(const std::string& executable) {
  std::error_code ec;
  fs::path program = executable.empty() ? fs::read_symlink("/proc/self/exe", ec) : fs::path(executable);
  if (ec || program.empty()) return {};
  const fs::path bin = fs::weakly_canonical(fs::absolute(program, ec), ec).parent_path();
  if (ec) return {};
  const fs::path installed = (bin / ".." / "share" / "folioframe" / "FOLIOFRM.DOC").lexically_normal();
  if (IsFile(installed)) return installed.string();
#if defined(FOLIOFRAME_BUILD_DIR) && defined(FOLIOFRAME_SOURCE_DIR)
  // Only a program in its own build folder may take the source tree's copy:
  // an installed one must not depend on where it was built.
  if (fs::equivalent(bin, FOLIOFRAME_BUILD_DIR, ec)) {
    const fs::path source = fs::path(FOLIOFRAME_SOURCE_DIR) / "docs" / "FOLIOFRM.DOC";
    if (IsFile(source)) return source.string();
  }
#endif
  return {};
}

} // namespace shell
