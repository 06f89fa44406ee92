#pragma once

#include <optional>
#include <string>

namespace zedo::wps_spreadsheet_scoring {

/// What a date serial of a cell reads as.
struct DateSerialReading {
    /// The ISO 8601 date-time ("1900-03-01T00:00:00", microseconds only when not zero); nullopt on the fictitious
    /// 29 February 1900 and outside the years 1 to 9999.
    std::optional<std::string> date_value;
    /// True for serials from 60 up to 61 in the 1900 system, the day the 1900 system counts but the calendar lacks.
    bool is_excel_leap_day = false;
    /// "1900-02-29T" followed by the time of day, for that day only.
    std::optional<std::string> fictional_value;
};

/// Reads a finite serial in the 1900 system (serial 1 is 1 January 1900, 61 is 1 March 1900) or the 1904 system
/// (serial 0 is 1 January 1904). The time of day is rounded to the nearest microsecond, halves to even.
DateSerialReading read_date_serial(double serial, bool date_1904);

/// The ISO 8601 text of a day count from 1 January 1970 and a microsecond of the day.
std::string iso_date_time(long long days_since_epoch, long long microsecond_of_day);

} // namespace zedo::wps_spreadsheet_scoring
