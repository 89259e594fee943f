/*
 * Checks two inputs for a new consumer: a topic name, checked character by character, and an RFC
 * 3339 timestamp, turned into epoch milliseconds. The timestamp parser drives Scan, a cursor that
 * consumes the text left to right and keeps only the first failure reason. Once a reason is set
 * every later read is a no-op returning 0, so the parse runs as a straight sequence and the reason
 * is inspected only at the end.
 */
#include "consumer/start_checks.h"

#include <fmt/format.h>

namespace orvane {

std::optional<std::string> validate_topic_name(std::string_view name) {
  if (name.empty()) return std::string("Topic name cannot be empty");
  if (name.size() > 249)
    return fmt::format("Topic name exceeds maximum length of 249 characters (got {})", name.size());
  if (name == "." || name == "..") return fmt::format("'{}' is a reserved topic name", name);
  size_t position = 0;
  for (size_t i = 0; i < name.size(); ++position) {
    auto c = static_cast<unsigned char>(name[i]);
    // Any byte of 0x80 or above fails the allowed test at once, so the lead byte's length only
    // makes the message quote the whole multi-byte character; it is clamped so a sequence cut off
    // at the end is quoted as far as it goes.
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    len = std::min(len, name.size() - i);
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                   c == '_' || c == '-';
    if (!allowed)
      return fmt::format(
          "Topic name contains invalid character '{}' at position {}. Only alphanumeric characters, '.', '_', "
          "and '-' are allowed.",
          name.substr(i, len), position);
    i += len;
  }
  return std::nullopt;
}

namespace {

constexpr const char* kOutOfRange = "input is out of range";
constexpr const char* kInvalid = "input contains invalid characters";
constexpr const char* kTooShort = "premature end of input";
constexpr const char* kTooLong = "trailing input";

// refuse keeps the first reason and ignores later ones, so the reported fault is the earliest in
// reading order.
struct Scan {
  std::string_view s;
  const char* error = nullptr;

  bool failed() const { return error != nullptr; }
  void refuse(const char* why) {
    if (!error) error = why;
  }

  // Between min and max ASCII digits.
  int64_t number(size_t min, size_t max) {
    if (failed()) return 0;
    // A short remainder reports premature end, while a non-digit before min digits reports invalid
    // characters: number(2,2) on "5" gives too short, on "5-" gives invalid.
    if (s.size() < min) { refuse(kTooShort); return 0; }
    int64_t n = 0;
    size_t i = 0;
    for (; i < max && i < s.size(); ++i) {
      char c = s[i];
      if (c < '0' || c > '9') {
        if (i < min) { refuse(kInvalid); return 0; }
        break;
      }
      n = n * 10 + (c - '0');
    }
    s.remove_prefix(i);
    return n;
  }

  void expect(char c) {
    if (failed()) return;
    if (s.empty()) refuse(kTooShort);
    else if (s.front() != c) refuse(kInvalid);
    else s.remove_prefix(1);
  }

  // The value is returned even when out of range; steps after it are skipped because the scan has
  // failed.
  int64_t in_range(int64_t v, int64_t lo, int64_t hi) {
    if (!failed() && (v < lo || v > hi)) refuse(kOutOfRange);
    return v;
  }
};

bool leap_year(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int64_t days_in_month(int64_t y, int64_t m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1..12; this runs only after the month has passed its range check.
  return m == 2 && leap_year(y) ? 29 : days[m - 1];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // Counting years from March puts February's leap day at a year's end. Trace for 1970-01-01: y
  // becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

Result<int64_t> parse_rfc3339_millis(std::string_view text) {
  Scan p{text};
  // Each field is range-checked as soon as it is read, so the first fault in
  // reading order decides the reason.
  int64_t year = p.number(4, 4);
  p.expect('-');
  int64_t month = p.in_range(p.number(2, 2), 1, 12);
  p.expect('-');
  int64_t day = p.in_range(p.number(2, 2), 1, 31);
  // The date and time separator is read inline because three characters are accepted.
  if (!p.failed()) {
    if (p.s.empty()) p.refuse(kTooShort);
    else if (p.s.front() != 'T' && p.s.front() != 't' && p.s.front() != ' ') p.refuse(kInvalid);
    else p.s.remove_prefix(1);
  }
  int64_t hour = p.in_range(p.number(2, 2), 0, 23);
  p.expect(':');
  int64_t minute = p.in_range(p.number(2, 2), 0, 59);
  p.expect(':');
  int64_t second = p.in_range(p.number(2, 2), 0, 60);
  int64_t nanos = 0;
  if (!p.failed() && !p.s.empty() && p.s.front() == '.') {
    p.s.remove_prefix(1);
    size_t before = p.s.size();
    nanos = p.number(1, 9);
    if (!p.failed()) {
      // scale is indexed by how many digits were read, 1 to 9: ".5" gives 5*100000000 = 500000000
      // ns and ".123" gives 123*1000000.
      static const int64_t scale[] = {0, 100000000, 10000000, 1000000, 100000, 10000, 1000, 100, 10, 1};
      nanos *= scale[before - p.s.size()];
      while (!p.s.empty() && p.s.front() >= '0' && p.s.front() <= '9') p.s.remove_prefix(1);
    }
  }
  int64_t offset_seconds = 0;
  if (!p.failed()) {
    if (p.s.empty()) {
      p.refuse(kTooShort);
    } else if (p.s.front() == 'Z' || p.s.front() == 'z') {
      p.s.remove_prefix(1);
    } else {
      bool negative = false;
      if (p.s.front() == '+') p.s.remove_prefix(1);
      else if (p.s.front() == '-') { negative = true; p.s.remove_prefix(1); }
      else if (p.s.substr(0, 3) == "\xE2\x88\x92") { negative = true; p.s.remove_prefix(3); }  // U+2212
      else p.refuse(kInvalid);
      int64_t oh = 0, om = 0;
      if (!p.failed()) {
        if (p.s.size() < 2) p.refuse(kTooShort);
        else if (p.s[0] < '0' || p.s[0] > '9' || p.s[1] < '0' || p.s[1] > '9') p.refuse(kInvalid);
        else { oh = (p.s[0] - '0') * 10 + (p.s[1] - '0'); p.s.remove_prefix(2); }
      }
      p.expect(':');
      // A minute starting with 6 to 9 reports out of range and any other non-digit reports
      // invalid, so "+05:75" and "+05:x0" fail with different reasons.
      if (!p.failed()) {
        if (p.s.size() < 2) p.refuse(kTooShort);
        else if (p.s[0] >= '6' && p.s[0] <= '9' && p.s[1] >= '0' && p.s[1] <= '9') p.refuse(kOutOfRange);
        else if (p.s[0] < '0' || p.s[0] > '5' || p.s[1] < '0' || p.s[1] > '9') p.refuse(kInvalid);
        else { om = (p.s[0] - '0') * 10 + (p.s[1] - '0'); p.s.remove_prefix(2); }
      }
      if (!p.failed() && oh > 23) p.refuse(kOutOfRange);
      offset_seconds = (oh * 3600 + om * 60) * (negative ? -1 : 1);
    }
  }
  if (p.failed()) return fail(std::string(p.error));
  if (!p.s.empty()) return fail(std::string(kTooLong));
  // Parse faults come first, then leftover text, then the calendar check: "2023-02-29T00:00:00Z"
  // passes the day range of 1 to 31 but fails here because 2023 is not a leap year.
  if (day > days_in_month(year, month)) return fail(std::string(kOutOfRange));

  // A leap second reads as the last second plus a whole second of fraction.
  if (second == 60) {
    // So 23:59:60.250Z yields the same milliseconds as 00:00:00.250Z of the next day.
    second = 59;
    nanos += 1000000000;
  }
  // Subtracting the offset turns local time into UTC: "+02:00" takes 7200 seconds off.
  int64_t seconds = days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset_seconds;
  // Division truncates below a millisecond, and the fraction is always added upward:
  // 1969-12-31T23:59:59.5Z gives -1*1000 + 500 = -500.
  return seconds * 1000 + nanos / 1000000;
}

}  // namespace orvane
