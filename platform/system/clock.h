// The system clock.
#pragma once

namespace platform {

struct DateTime {
  int year = 1980;
  int month = 1; // 1..12
  int day = 1;   // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Local date and time now.
DateTime Now();

// The date printed into output (the .HD heading). When SOURCE_DATE_EPOCH is
// set to a number of seconds, that moment in UTC, so output is reproducible.
DateTime OutputDate();

} // namespace platform
