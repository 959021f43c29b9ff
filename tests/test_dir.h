// A fresh scratch directory per test, made the current directory while the
// test runs (the program creates its work files in the current directory).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace testing_support {

class ScratchDir {
public:
  ScratchDir() {
    char pattern[] = "/tmp/folioframe-test-XXXXXX";
    path_ = ::mkdtemp(pattern);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }

  // Files present in the directory, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(path_))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  std::filesystem::path path_;
  std::filesystem::path old_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// While it lives, the outputs print the date of one fixed moment (the .HD
// headings, a PDF's date): two runs compared with each other then agree even
// when midnight falls between them.
class FixedOutputDate {
public:
  explicit FixedOutputDate(const char* epochSeconds = "1700000000") {
    ::setenv("SOURCE_DATE_EPOCH", epochSeconds, 1);
  }
  ~FixedOutputDate() { ::unsetenv("SOURCE_DATE_EPOCH"); }
  FixedOutputDate(const FixedOutputDate&) = delete;
  FixedOutputDate& operator=(const FixedOutputDate&) = delete;
};

// An environment variable set for the life of the object, then as it was.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  const char* name_;
  std::optional<std::string> old_;
};

} // namespace testing_support
