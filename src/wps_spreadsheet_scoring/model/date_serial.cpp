/*
 * Turns spreadsheet date serials into ISO 8601 text, counting in whole microseconds so that
 * rounding happens once. `read_date_serial` rejects unusable serials, treats the fictitious leap
 * day apart, adds the serial to the base day of its date system and splits the sum into a day and
 * a time. `iso_date_time` then turns the day count into a calendar date and writes both. No state
 * is kept between calls.
 */
#include "wps_spreadsheet_scoring/model/date_serial.h"

#include <cmath>
#include <cstdio>

namespace zedo::wps_spreadsheet_scoring {

namespace {

constexpr long long MICROSECONDS_PER_DAY = 86400LL * 1000000LL;
// Serials beyond this many days cannot land inside the years 1 to 9999 from any base, and stay far from the
// range of a 64-bit microsecond count.
constexpr double MAX_SERIAL_MAGNITUDE = 4.0e6;

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
long long days_from_civil(long long y, unsigned m, unsigned d)
{
    // Years are counted from March, which puts the leap day at the very end: January and February
    // belong to the year before.
    y -= m <= 2;
    // Division truncates towards zero, so negative years are shifted first to land in the 400-year
    // era below.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0: 1 March gives 0 and 1 January gives 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days lie between 1 March of year 0 and 1
    // January 1970.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

struct Civil {
    long long year;
    unsigned month;
    unsigned day;
};

// The inverse of `days_from_civil`. Day 0 becomes 719468, which is era 4, year 369 of the era and
// day 306 of that year; that is 1 January, and the January step adds one to 1969 to give 1970.
Civil civil_from_days(long long z)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return Civil{static_cast<long long>(yoe) + era * 400 + (m <= 2), m, d};
}

// Splits a serial into whole days and microseconds the way a day-and-fraction time delta does: the whole days
// exactly, the fraction scaled to microseconds and rounded half to even on the total.
long long serial_microseconds(double serial)
{
    double whole_days = 0.0;
    // Both parts keep the sign of the serial: -1.25 splits into -1 and -0.25.
    const double fraction = std::modf(serial, &whole_days);
    double whole_us = 0.0;
    const double leftover = std::modf(fraction * static_cast<double>(MICROSECONDS_PER_DAY), &whole_us);
    long long total = static_cast<long long>(whole_days) * MICROSECONDS_PER_DAY + static_cast<long long>(whole_us);
    double rounded = std::round(leftover);
    // `std::round` takes halves away from zero, so an exact half is redone towards the even total.
    // A leftover of 0.5 adds 0 to an even total and 1 to an odd one.
    if (std::fabs(rounded - leftover) == 0.5) {
        const bool odd = (total % 2) != 0;
        rounded = 2.0 * std::round((leftover + (odd ? 1.0 : 0.0)) * 0.5) - (odd ? 1.0 : 0.0);
    }
    return total + static_cast<long long>(rounded);
}

// Writes `number` (0 <= number < 10^digits) with exactly `digits` digits, zeros in front.
char* put_digits(char* out, long long number, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + number % 10);
        number /= 10;
    }
    return out + digits;
}

std::string time_of_day(long long microsecond_of_day)
{
    const long long seconds = microsecond_of_day / 1000000;
    const long long micros = microsecond_of_day % 1000000;
    const long long hours = seconds / 3600;
    // Values that `put_digits` cannot hold in two digits take the formatted route.
    if (microsecond_of_day < 0 || hours > 99) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", hours, seconds / 60 % 60, seconds % 60);
        std::string text = buffer;
        if (micros != 0) {
            std::snprintf(buffer, sizeof buffer, ".%06lld", micros);
            text += buffer;
        }
        return text;
    }
    // Dates are a good part of a workbook's cells: written by hand rather than through the formatted output.
    char buffer[16];
    char* end = put_digits(buffer, hours, 2);
    *end++ = ':';
    end = put_digits(end, seconds / 60 % 60, 2);
    *end++ = ':';
    end = put_digits(end, seconds % 60, 2);
    if (micros != 0) {
        *end++ = '.';
        end = put_digits(end, micros, 6);
    }
    return std::string(buffer, end);
}

long long floor_div(long long a, long long b)
{
    // Rounds down where plain division would truncate, so the time left over for a day before 1970
    // is not negative: -1 divided by a day's length gives -1, not 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

std::string iso_date_time(long long days_since_epoch, long long microsecond_of_day)
{
    const Civil civil = civil_from_days(days_since_epoch);
    char buffer[48];
    // `put_digits` needs values that fit its width, so anything wider or negative is formatted
    // here.
    if (civil.year < 0 || civil.year > 9999 || civil.month > 99 || civil.day > 99) {
        std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT", civil.year, civil.month, civil.day);
        return std::string(buffer) + time_of_day(microsecond_of_day);
    }
    char* end = put_digits(buffer, civil.year, 4);
    *end++ = '-';
    end = put_digits(end, civil.month, 2);
    *end++ = '-';
    end = put_digits(end, civil.day, 2);
    *end++ = 'T';
    std::string text(buffer, end);
    text += time_of_day(microsecond_of_day);
    return text;
}

DateSerialReading read_date_serial(double serial, bool date_1904)
{
    DateSerialReading reading;
    // Must precede the conversions to integers, which are undefined for NaN, infinities and values
    // out of range. The reading returned has neither text set.
    if (!std::isfinite(serial) || std::fabs(serial) > MAX_SERIAL_MAGNITUDE) {
        return reading;
    }
    // 60.25 reads as "1900-02-29T06:00:00" in `fictional_value`, and `date_value` stays empty.
    if (!date_1904 && serial >= 60.0 && serial < 61.0) {
        reading.is_excel_leap_day = true;
        const long long micros = serial_microseconds(serial - 60.0);
        reading.fictional_value = "1900-02-29T" + time_of_day(((micros % MICROSECONDS_PER_DAY) + MICROSECONDS_PER_DAY) %
                                                              MICROSECONDS_PER_DAY);
        return reading;
    }
    long long base = days_from_civil(1904, 1, 1);
    if (!date_1904) {
        // The base moves back one day after the fictitious date: 59 counts from 31 December and
        // gives 28 February 1900, 61 counts from 30 December and gives 1 March.
        base = serial < 60.0 ? days_from_civil(1899, 12, 31) : days_from_civil(1899, 12, 30);
    }
    // Summed before splitting, so a time that rounds up to midnight moves on to the next day.
    const long long total = base * MICROSECONDS_PER_DAY + serial_microseconds(serial);
    const long long days = floor_div(total, MICROSECONDS_PER_DAY);
    const long long year = civil_from_days(days).year;
    if (year < 1 || year > 9999) {
        return reading;
    }
    reading.date_value = iso_date_time(days, total - days * MICROSECONDS_PER_DAY);
    return reading;
}

} // namespace zedo::wps_spreadsheet_scoring
