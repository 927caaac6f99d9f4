/*
 * Feeds OdfClock::parse a table of texts and compares each result with the expected milliseconds,
 * where nullopt stands for a text it refuses.
 */
#include "formats/timing/odf_clock.h"

#include <gtest/gtest.h>

#include <optional>

namespace odf_clock_test {

using pellavo::formats::OdfClock;

TEST(OdfClock, ReadsPlainClockAndIsoValuesAndRefusesTheRest)
{
    // Halves of a millisecond round up, so 1.5ms gives 2 and 2.5ms gives 3. A negative time
    // becomes 0, and times beyond a day are held at 86400000, as with 25h. In 0:90 the seconds may
    // pass 59. The plain unit must be lower case, yet the ISO form is also read in lower case.
    const struct {
        const char* text;
        std::optional<int> ms;
    } rows[] = {
        {"2s", 2000},
        {"2", 2000},
        {"0.5", 500},
        {".25s", 250},
        {"5.", 5000},
        {"250ms", 250},
        {"1.5min", 90000},
        {"1h", 3600000},
        {" 3 s ", 3000},
        {"1.5ms", 2},
        {"2.5ms", 3},
        {"-5s", 0},
        {"25h", 86400000},
        {"01:30", 90000},
        {"1:02:03.5", 3723500},
        {"0:90", 90000},
        {"PT1M30S", 90000},
        {"pt0.5s", 500},
        {"P2S", 2000},
        {"PT2H", 7200000},
        {"99999999999999999999999:00", 86400000},
        {"2S", std::nullopt},
        {"2 sec", std::nullopt},
        {"2m", std::nullopt},
        {"P", std::nullopt},
        {"PT", std::nullopt},
        {"P1D", std::nullopt},
        {"next", std::nullopt},
        {"indefinite", std::nullopt},
        {"id1.begin", std::nullopt},
        {"shape3.click", std::nullopt},
        {"", std::nullopt},
        {"1:2:3:4", std::nullopt},
        {"--1s", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(OdfClock::parse(QString::fromUtf8(row.text)), row.ms);
    }
    EXPECT_EQ(OdfClock::parse(std::nullopt), std::nullopt);
}

} // namespace odf_clock_test
