/*
 * Pins down how decimal amounts are rounded, written, parsed and turned into whole numbers, with
 * tables of inputs and expected results. The tests mix long double literals with plain doubles, so
 * amounts arrive with different binary errors. ParseDecimal answers zero for text it cannot read,
 * while ParseStrictDecimal answers no value. The comparison with the C library sends fixed and
 * pseudo-random values through two routes that must agree exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/AppError.h"
#include "core/Decimal.h"

namespace quiravo {
namespace {

struct RoundCase {
    long double value;
    int decimals;
    const char* shown;  // money format
};

TEST(DecimalTest, RoundsHalvesAwayFromZeroOnTheDecimalValue) {
    // The tie is judged on decimal digits, not on the stored binary: 2.675 has no exact binary
    // form, yet must give 2,68. Halves move away from zero on both sides, so -1.005 gives -1,01. A
    // carry may add a digit and a separator, as when 999.995 becomes 1.000,00. A result of zero
    // loses its sign: -0.004 gives 0,00.
    const RoundCase cases[] = {
        {1.23456L, 4, "1,2346"},
        {1.23456L, 2, "1,23"},
        {2.675L, 2, "2,68"},
        {-1.005L, 2, "-1,01"},
        {1.005L, 2, "1,01"},
        {0.125L, 2, "0,13"},
        {-0.004L, 2, "0,00"},
        {1234567.891L, 2, "1.234.567,89"},
        {999.995L, 2, "1.000,00"},
        {0.1L + 0.2L, 2, "0,30"},
        {12.0L, 0, "12"},
        {0.0L, 2, "0,00"},
        {0.5L, 0, "1"},
        {-0.05L, 2, "-0,05"},
        {-999.995L, 2, "-1.000,00"},
        {-1234.5L, 2, "-1.234,50"},
        {100.0L, 3, "100,000"},
        {99999999999999.0L, 0, "99.999.999.999.999"},
        // the same value after binary arithmetic: 1.1 * 3 = 3.3000000000000003
        {static_cast<long double>(1.1 * 3 * 1.5), 2, "4,95"},
    };
    for (const RoundCase& c : cases)
        EXPECT_EQ(FormatDecimal(c.value, c.decimals, true), QString::fromUtf8(c.shown))
            << static_cast<double>(c.value);
    // 2.68 on the right is a double, so the result is narrowed first; a wider long double need not
    // equal it in the last bits.
    EXPECT_EQ(static_cast<double>(RoundHalfAwayFromZero(2.675L, 2)), 2.68);
    EXPECT_EQ(static_cast<double>(RoundHalfAwayFromZero(-1.005L, 2)), -1.01);
    EXPECT_EQ(FormatDecimal(1234.5L, 4, false), "1234,5000");
}

// On a decimal half the last kept digit ends even: 0.125 goes to 0.12 because 2 is even, 0.135 to
// 0.14 because 3 is odd. 0.1251 lies past the half, so it rounds up to 0.13 as usual.
TEST(DecimalTest, HalfEvenGoesToTheEvenNeighbourOnlyOnExactHalves) {
    EXPECT_EQ(static_cast<double>(RoundHalfEven(0.125L, 2)), 0.12);
    EXPECT_EQ(static_cast<double>(RoundHalfEven(0.135L, 2)), 0.14);
    EXPECT_EQ(static_cast<double>(RoundHalfEven(0.1251L, 2)), 0.13);
    EXPECT_EQ(static_cast<double>(RoundHalfEven(-2.5L, 0)), -2.0);
    EXPECT_EQ(static_cast<double>(RoundHalfEven(40.2450L, 2)), 40.24);
}

TEST(DecimalTest, ParsesTheWindowsTextAndReadsZeroForAnythingElse) {
    // A dot is dropped as a thousands separator even where no group of three follows, so 12.5
    // reads as 125. Since unreadable text also gives 0, a caller cannot tell it from a typed zero.
    const std::pair<const char*, double> cases[] = {
        {"1.234,56", 1234.56},
        {"12,5", 12.5},
        {"-3,25", -3.25},
        {"0,01", 0.01},
        {"", 0},
        {"-", 0},
        {"abc", 0},
        {"1,2,3", 0},
        {"  7 ", 7},
        {"1e5", 0},
        {"inf", 0},
        {"12.5", 125},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(static_cast<double>(ParseDecimal(QString::fromUtf8(text))), value) << text;
}

TEST(DecimalTest, MoneyInWholeCents) {
    // Values without the L suffix, such as 19.9, are doubles widened to long double and carry the
    // double's error. The last two differences come out near 0.5, so cutting off instead of
    // rounding could give 49 cents.
    const std::pair<long double, std::int64_t> cases[] = {{8.40L, 840},
                                                          {19.9, 1990},
                                                          {0.1 + 0.2, 30},
                                                          {1.005L, 101},
                                                          {2.675, 268},
                                                          {-1.005L, -101},
                                                          {-0.004L, 0},
                                                          {0, 0},
                                                          {99999999.99L, 9999999999},
                                                          {8.90L - 8.40L, 50},
                                                          {8.40L - 7.90L, 50}};
    for (const auto& [value, cents] : cases)
        EXPECT_EQ(ToCents(value), cents) << static_cast<double>(value);
    // A cell's text and a point read as a double are the same number of cents.
    EXPECT_EQ(ToCents(ParseDecimal("19,90")), ToCents(19.9));
    // Back into a cell: the count of cents exactly.
    for (std::int64_t cents : {0, 1, 840, 1099, -250, 999999999})
        EXPECT_EQ(ToCents(FromCents(cents)), cents);
    EXPECT_EQ(FormatDecimal(FromCents(1090), 2, true), "10,90");
    // 10^15 is 10^17 cents, which a 64-bit integer could still hold, so the refusal comes from the
    // conversion's own limit and not from overflow.
    EXPECT_THROW(ToCents(1e15L), ArithmeticError);
}

TEST(DecimalTest, FinerUnitsThanTheCent) {
    // The count is the value times ten to the power of the places, rounded: 14.9999996 at six
    // places is 14999999.6, hence 15000000. The -0.004 that is zero in cents survives here as
    // -4000.
    const struct {
        long double value;
        int decimals;
        std::int64_t units;
    } cases[] = {
        {12.43L * 1.2L, 6, 14916000},
        {16.05L - 1.05L, 6, 15000000},
        {19.9, 6, 19900000},
        {-0.004L, 6, -4000},
        {14.9999996L, 6, 15000000},
        {8.40L, 2, 840},
        {999999999999.99L, 6, 999999999999990000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToUnits(c.value, c.decimals), c.units) << static_cast<double>(c.value);
    // 10000 millionths make one cent, so 19900000 becomes 1990 cents, or 19.90. There is no cast:
    // both ways back must give the identical value.
    for (std::int64_t units : {0LL, 19900000LL, -2500000LL})
        EXPECT_EQ(FromUnits(units, 6), FromCents(units / 10000)) << units;  // whole cents
    EXPECT_EQ(ToUnits(12.43L, 2), ToCents(12.43L));
    EXPECT_THROW(ToUnits(1e12L, 6), ArithmeticError);  // 10^18 millionths: beyond the count
}

}  // namespace
}  // namespace quiravo

namespace quiravo {
namespace {

TEST(DecimalTest, StrictParsingTakesTheThreeNotationsAndNothingElse) {
    // No value means the text must be refused, which keeps a failure apart from a typed 0. A
    // single point or comma is the decimal mark; when both occur, the dots must split groups of
    // three, so 1.234,50 passes while 1.23,4 and 1234.567,8 do not. Fourteen whole digits pass,
    // fifteen fail.
    struct Case {
        const char* text;
        std::optional<long double> value;
    } const cases[] = {
        {"1234.5", 1234.5L},
        {"1234,5", 1234.5L},
        {"1.234,50", 1234.5L},
        {"249,90", 249.9L},
        {"-3,5", -3.5L},
        {"0", 0.0L},
        {"12.345.678,9", 12345678.9L},
        {"1.5", 1.5L},
        {"2147483648", 2147483648.0L},
        {"99999999999999", 99999999999999.0L},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"abc", std::nullopt},
        {"1e15", std::nullopt},
        {"1e308", std::nullopt},
        {"1;drop table produtos", std::nullopt},
        {" 12", std::nullopt},
        {"12 ", std::nullopt},
        {"+12", std::nullopt},
        {"1.", std::nullopt},
        {".5", std::nullopt},
        {"1,", std::nullopt},
        {",5", std::nullopt},
        {"1,2,3", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.23,4", std::nullopt},
        {"1234.567,8", std::nullopt},
        {"100000000000000", std::nullopt},
        {"0,1234567890123456", std::nullopt},
        {"١٢", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto value = ParseStrictDecimal(QString::fromUtf8(c.text));
        // ASSERT leaves the test at the first disagreement, so below either both sides hold a
        // value or neither does.
        ASSERT_EQ(value.has_value(), c.value.has_value()) << c.text;
        if (value) {
            EXPECT_EQ(*value, *c.value) << c.text;
        }
    }
}

TEST(DecimalTest, AStoredIntegerIsRangeCheckedAndNamesItsField) {
    // Rounding comes before the range check: 2147483647.4 falls to the largest int and is kept,
    // 2147483647.5 rises past it and is refused. The sign is also judged after rounding, so -0.4
    // becomes 0 and passes although negatives are barred.
    struct Case {
        long double value;
        bool allowNegative;
        std::optional<int> stored;
    } const cases[] = {
        {2147483647.0L, false, 2147483647},
        {2147483647.4L, false, 2147483647},
        {2147483647.5L, false, std::nullopt},
        {2147483648.0L, false, std::nullopt},
        {1e13L, false, std::nullopt},
        {-1.0L, false, std::nullopt},
        {-0.4L, false, 0},
        {-2147483648.0L, true, -2147483647 - 1},
        {-2147483649.0L, true, std::nullopt},
        {2.5L, false, 3},
        {std::numeric_limits<long double>::infinity(), true, std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.stored) {
            EXPECT_EQ(StoredInteger(c.value, "eQde501", c.allowNegative), *c.stored)
                << static_cast<double>(c.value);
            continue;
        }
        // Caught by hand because the message is checked as well; reaching ADD_FAILURE means the
        // value was accepted.
        try {
            StoredInteger(c.value, "eQde501", c.allowNegative);
            ADD_FAILURE() << static_cast<double>(c.value);
        } catch (const AppError& error) {
            EXPECT_TRUE(error.message().startsWith("O valor de eQde501 está fora do intervalo"))
                << error.what();
        }
    }
}

}  // namespace
}  // namespace quiravo

namespace quiravo {
namespace {

// The shortcuts in the conversions (an exact double converted as a double, a short
// decimal text parsed as a whole number over a power of ten) give what the C library's
// exact conversions give, over amounts of every size the sheet holds, computed long
// doubles, and the awkward cases (halves, sixteen-digit ties, many decimals).
TEST(DecimalTest, TheFastConversionsAgreeWithTheCLibrary) {
    // One digit before the point and fourteen after make fifteen significant digits: 2.675 gives
    // 2.67500000000000e+00.
    auto reference = [](long double value) {
        char text[64];
        std::snprintf(text, sizeof text, "%.14Le", value);
        return std::string(text);
    };
    // 1234567890123455 has sixteen digits and ends in 5, so cutting it to fifteen is an exact tie.
    std::vector<long double> values = {0.5L,
                                       2.675L,
                                       1.005L,
                                       -1.005,
                                       0.1,
                                       36.63,
                                       1e-9L,
                                       99.99L,
                                       1234567890123455.0,
                                       0.125L,
                                       -0.005L,
                                       1e13L,
                                       9.99999999999995e13L};
    // The fixed seed repeats the same sequence on each run, so a mismatch can be reproduced.
    std::mt19937_64 rng(20261222);
    std::uniform_real_distribution<double> amount(-1e6, 1e6);
    std::uniform_int_distribution<int> cents(-10000000, 10000000);
    for (int i = 0; i < 20000; ++i) {
        const double a = amount(rng);
        values.push_back(a);                                    // an exact double
        values.push_back(static_cast<long double>(a) * 1.07L);  // computed in long double
        values.push_back(cents(rng) / 100.0);                   // a price read from a column
        // Three decimals make a count ending in 5 a half at two places: 12345 gives 12.345.
        values.push_back(static_cast<long double>(cents(rng)) / 1000.0L);
    }
    for (long double v : values)
        ASSERT_EQ(SignificantDigits(v), reference(v)) << static_cast<double>(v);
    // Halves at every place, as typed (parsed) and as computed.
    for (int k = 1; k < 2000; ++k) {
        values.push_back(k / 200.0L);  // x,xx5
        values.push_back(-(k + 0.5L) / 100.0L);
        values.push_back(static_cast<double>(k) * 0.005);
        // Halves at three places: k = 7 gives 0.0075. Multiplying and dividing by 1.15 can leave
        // an error in the last bits, and both routes must still settle the tie alike.
        values.push_back(k * 1.15L / 1.15L / 1000.0L + 0.0005L);
    }
    // Up to the four places a cell shows: beyond them a value near 10^14 has no room in
    // whole units.
    for (long double v : values)
        for (int decimals = 0; decimals <= 4 && std::fabs(v) < kLargestDecimal; ++decimals)
            for (bool halfEven : {false, true})
                ASSERT_EQ(detail::ScaledRound(v, decimals, halfEven),
                          detail::ScaledRoundOnDigits(v, decimals, halfEven))
                    << static_cast<double>(v) << " " << decimals << " " << halfEven;

    // Texts as the window writes them: a comma before the decimals.
    std::uniform_int_distribution<int> length(1, 19), point(0, 19), digit(0, 9);
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "7",
                                      "0,5",
                                      "-123,45",
                                      "1,",
                                      ",5",
                                      "00012,300",
                                      "36,63",
                                      "99999999999999",
                                      "1e3",
                                      "1-2",
                                      "0,0000000000000000000000000001"};
    for (int i = 0; i < 20000; ++i) {
        std::string text = digit(rng) < 3 ? "-" : "";
        // The comma goes in only if the drawn place falls inside the number: length 5 and place 2
        // give 12,345, while place 0 or a place past the digits gives a whole number.
        const int n = length(rng), at = point(rng);
        for (int k = 0; k < n; ++k) {
            if (k == at && k > 0) text += ',';
            text += static_cast<char>('0' + digit(rng));
        }
        texts.push_back(text);
    }
    int parsedOk = 0;
    for (std::string text : texts) {
        const ParsedDecimal parsed = ParseDecimalChecked(QString::fromStdString(text));
        if (parsed.status != ParseStatus::Ok) continue;
        ++parsedOk;
        // In the C locale strtold takes a point as the decimal mark and would stop at the comma.
        std::replace(text.begin(), text.end(), ',', '.');
        char* end = nullptr;
        const long double expected = std::strtold(text.c_str(), &end);
        EXPECT_EQ(*end, '\0') << text;
        EXPECT_EQ(parsed.value, expected) << text;
    }
    // Without this floor, a parser that refused nearly all of the 20013 texts would pass, because
    // refused texts are skipped.
    EXPECT_GT(parsedOk, 15000);
}

}  // namespace
}  // namespace quiravo
