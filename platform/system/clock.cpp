/*
 * Gives the program its dates, from the local clock or from a moment fixed in the environment.
 */
#include "platform/system/clock.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace platform {

namespace {
DateTime FromTm(const std::tm& tm) {
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}
} // namespace

DateTime Now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return FromTm(tm);
}

DateTime OutputDate() {
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    char* end = nullptr;
    errno = 0;
    long long seconds = std::strtoll(epoch, &end, 10);
    // Only a whole number in range counts: "12x" stops at the x and "" finds no digits, and both
    // fall back to the local clock.
    if (errno == 0 && end != epoch && *end == '\0') {
      std::time_t when = static_cast<std::time_t>(seconds);
      std::tm tm{};
      if (gmtime_r(&when, &tm) != nullptr) return FromTm(tm);
    }
  }
  return Now();
}

} // namespace platform
