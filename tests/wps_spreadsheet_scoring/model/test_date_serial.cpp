/*
 * Passes day serials to read_date_serial in both date systems and checks which kind of answer
 * comes back. An ordinary day gives a date, serial 60 of the 1900 system gives only a fictional
 * value, and anything out of range or not finite gives neither.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "wps_spreadsheet_scoring/model/date_serial.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

struct DateCase {
    double serial;
    bool date_1904;
    const char* expected;
};

TEST(DateSerial, ReadsBothSystems)
{
    // The fraction is the time of day: 59.75 is 28 February plus 18 hours. In the 1900 system 61
    // is 1 March because 60 is taken by a day that never existed. The 1904 system counts from 0
    // and has a real 29 February at 59, so there 60 is 1 March.
    const DateCase cases[] = {
        {1, false, "1900-01-01T00:00:00"},
        {59.75, false, "1900-02-28T18:00:00"},
        {61, false, "1900-03-01T00:00:00"},
        {0, false, "1899-12-31T00:00:00"},
        {45000.5, false, "2023-03-15T12:00:00"},
        {2958465, false, "9999-12-31T00:00:00"},
        {0, true, "1904-01-01T00:00:00"},
        {1.25, true, "1904-01-02T06:00:00"},
        {60, true, "1904-03-01T00:00:00"},
        {-1, true, "1903-12-31T00:00:00"},
        {43831.000011574, false, "2020-01-01T00:00:00.999993"},
        {1.0000000057870371, false, "1900-01-01T00:00:00.000500"},
    };
    for (const auto& c : cases) {
        const DateSerialReading reading = read_date_serial(c.serial, c.date_1904);
        ASSERT_TRUE(reading.date_value) << c.serial;
        EXPECT_EQ(*reading.date_value, c.expected) << c.serial;
        EXPECT_FALSE(reading.is_excel_leap_day);
        EXPECT_FALSE(reading.fictional_value);
    }
}

TEST(DateSerial, FictitiousLeapDay)
{
    const DateSerialReading reading = read_date_serial(60.25, false);
    EXPECT_FALSE(reading.date_value);
    EXPECT_TRUE(reading.is_excel_leap_day);
    EXPECT_EQ(reading.fictional_value, "1900-02-29T06:00:00");
    EXPECT_EQ(read_date_serial(60, false).fictional_value, "1900-02-29T00:00:00");
    // Just under 61, the time is not rounded up into the next day.
    EXPECT_EQ(read_date_serial(60.9999999999, false).fictional_value, "1900-02-29T23:59:59.999991");
    EXPECT_FALSE(read_date_serial(61, false).is_excel_leap_day);
}

TEST(DateSerial, OutOfRangeAndNonFiniteGiveNoDate)
{
    // 2958466 is one day past the last accepted date, 9999-12-31.
    for (double serial : {2958466.0, -700000.0, 1e300, std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()}) {
        const DateSerialReading reading = read_date_serial(serial, false);
        EXPECT_FALSE(reading.date_value) << serial;
        EXPECT_FALSE(reading.is_excel_leap_day);
    }
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
