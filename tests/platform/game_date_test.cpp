// The games' Date tag, as every host with a calendar writes it.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace kivo {
namespace {

TEST(GameDate, YearsHaveFourDigitsMonthsAndDaysTwo) {
    struct Case {
        int year, month, day;
        const char* text;
    };
    const Case cases[] = {
        {2024, 3, 9, "2024.03.09"},
        {1999, 12, 31, "1999.12.31"},
        {987, 1, 1, "0987.01.01"},
    };
    for (const Case& c : cases) EXPECT_EQ(pgnDate(c.year, c.month, c.day), c.text);
}

}  // namespace
}  // namespace kivo
