/*
 * Formats a system-clock time as RFC 3339 text in UTC and turns durations into whole milliseconds.
 */
#include "core/time_util.h"

#include <date/date.h>
#include <fmt/format.h>

namespace orvane {

std::string format_rfc3339_utc(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  auto ns = time_point_cast<nanoseconds>(t);
  auto day = date::floor<date::days>(ns);
  date::year_month_day ymd{day};
  date::hh_mm_ss<nanoseconds> tod{ns - day};
  auto frac = tod.subseconds().count();
  std::string fraction;
  if (frac != 0) {
    // Uses the fewest groups of three digits that keep every nonzero digit: 1.5 s gives .500, 123
    // µs gives .000123, and 7 ns gives .000000007.
    if (frac % 1000000 == 0) fraction = fmt::format(".{:03}", frac / 1000000);
    else if (frac % 1000 == 0) fraction = fmt::format(".{:06}", frac / 1000);
    else fraction = fmt::format(".{:09}", frac);
  }
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}+00:00", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), tod.hours().count(),
                     tod.minutes().count(), tod.seconds().count(), fraction);
}

std::string now_rfc3339() { return format_rfc3339_utc(std::chrono::system_clock::now()); }

uint64_t whole_millis(std::chrono::nanoseconds d) {
  // Zero or negative durations give 0, and 1999999 ns gives 1.
  return d.count() <= 0 ? 0 : static_cast<uint64_t>(d.count() / 1000000);
}

}  // namespace orvane
