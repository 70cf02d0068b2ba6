/*
 * Checks number rounding and formatting against JavaScript's rules, which differ from C++'s on
 * halves.
 */
#include "core/base/js_number.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(JsNumber, MathRoundHalvesGoUp)
{
    struct Case
    {
        double in;
        double out;
    };
    // Halves go towards positive infinity, so -2.5 gives -2 where std::round gives -3.
    const Case cases[] = {{2.5, 3}, {-2.5, -2}, {-0.4, 0}, {1.49, 1}, {-1.5, -1}, {7, 7}};
    for (const auto &c : cases)
        EXPECT_EQ(js::mathRound(c.in), c.out) << c.in;
}

TEST(JsNumber, ToFixedMatchesJavaScript)
{
    struct Case
    {
        double in;
        int digits;
        const char *out;
    };
    // Rounding follows the stored binary value: 1.005 lies just below the half and gives 1.00,
    // while 0.125 is an exact half and goes up to 0.13.
    const Case cases[] = {
        {2.5, 0, "3"},         {-2.5, 0, "-3"},      {1.005, 2, "1.00"}, {1.45, 1, "1.4"}, {0.125, 2, "0.13"},
        {123.456, 1, "123.5"}, {-0.0001, 2, "0.00"}, {9.995, 2, "9.99"}, {99.5, 0, "100"}, {0, 3, "0.000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(js::toFixed(c.in, c.digits), QString::fromLatin1(c.out)) << c.in;
}

TEST(JsNumber, NumberToStringAndBase36)
{
    EXPECT_EQ(js::numberToString(3), QStringLiteral("3"));
    EXPECT_EQ(js::numberToString(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
    EXPECT_EQ(js::toBase36(0), QStringLiteral("0"));
    EXPECT_EQ(js::toBase36(35), QStringLiteral("z"));
    EXPECT_EQ(js::toBase36(36), QStringLiteral("10"));
}
