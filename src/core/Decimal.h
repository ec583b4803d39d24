// Rounding, formatting and parsing of the sheet's numbers. One helper for the whole
// program: values are rounded on their decimal representation, so that 1.005 and 2.675
// round as a person computing on paper expects.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

namespace quiravo {

// Rounds to `decimals` places, halves away from zero (2.675 -> 2.68, -1.005 -> -1.01).
// Computed values are taken to 15 significant digits first, which drops the binary
// noise of the arithmetic. An infinite or NaN value (a division by zero upstream), or one
// of 10^14 or more, throws ArithmeticError.
long double RoundHalfAwayFromZero(long double value, int decimals);
// The same, halves to the even neighbour (0.125 -> 0.12, 0.135 -> 0.14).
long double RoundHalfEven(long double value, int decimals);

inline constexpr long double kLargestDecimal = 1e14L;

// An amount of money as the sheet holds it: a whole number of cents, rounded half away
// from zero as a price cell rounds it. Money is compared, subtracted and tested against 0
// on these integers, never on binary fractions: 8,40 - 7,90 and 8,90 - 8,40 are both 50
// cents, where as long doubles the two differences are not equal. A price point read from
// the database (19.9 as a double) and the same price read from its cell ("19,90") give the
// same count. Throws ArithmeticError as RoundHalfAwayFromZero does.
std::int64_t ToCents(long double value);
// The amount of a count of cents, for writing into a cell (which rounds it back exactly).
long double FromCents(std::int64_t cents);
// The same at any number of decimals: ToCents(v) is ToUnits(v, 2). Prices are compared on
// finer counts where a fraction of a cent decides (a value just below a midpoint between
// two standard prices). Throws ArithmeticError as ToCents does, and when the count does not
// fit in 64 bits (10^18 units or more).
std::int64_t ToUnits(long double value, int decimals);
long double FromUnits(std::int64_t units, int decimals);

// Brazilian style, rounded half away from zero: "1.234,56" with thousands points,
// "1234,5600" without.
QString FormatDecimal(long double value, int decimals, bool thousands);
// Reads a number as the window shows it: thousands points are ignored, the comma is the
// decimal mark; an empty text, a lone "-" or anything that does not parse reads 0.
long double ParseDecimal(const QString& text);

// The same reading, telling apart what ParseDecimal reads as 0: a text that is no number
// and a number too large for any field.
enum class ParseStatus { Ok, NotANumber, TooLarge };
struct ParsedDecimal {
    long double value = 0;
    ParseStatus status = ParseStatus::Ok;
};
ParsedDecimal ParseDecimalChecked(const QString& text);

// A whole number read as ParseDecimalChecked reads it ("12", "1.000", "12,0"): nothing for
// an empty text, a fraction ("0,5", "-0,4"), a text that is no number or one too large.
std::optional<long long> ParseWholeNumber(const QString& text);

// |value| or -|value| in 15 significant digits, scientific ("3.66300000000000e+01"),
// correctly rounded from the exact binary value: the digits every rounding above starts
// from.
std::string SignificantDigits(long double value);

namespace detail {
// `value` rounded to `decimals` places as a whole number of units: ScaledRound as the
// functions above use it (a shortcut for values far from a half, then the digits), and
// the rounding on the 15 digits alone, for the tests that hold the two together.
std::int64_t ScaledRound(long double value, int decimals, bool halfEven);
std::int64_t ScaledRoundOnDigits(long double value, int decimals, bool halfEven);
}  // namespace detail

// A value as the whole number an INTEGER column stores (quantities, CAT, flags, codes):
// rounded half away from zero. A value beyond the column's range, or below zero when
// `allowNegative` is false, throws AppError with a message that names `field`.
int StoredInteger(long double value, const QString& field, bool allowNegative);
// The same for a cell's text as the window reads it (ParseDecimal); digits too many to
// read are out of range, not 0.
int StoredIntegerOfText(const QString& text, const QString& field, bool allowNegative);
bool TextFitsStoredInteger(const QString& text, bool allowNegative);
// Whether StoredInteger would take the value.
bool FitsStoredInteger(long double value, bool allowNegative);
// The message StoredInteger throws.
QString StoredIntegerMessage(const QString& field, bool allowNegative);

// A number typed where there is no mask to guide it (the command line): "1234.5",
// "1234,5" or "1.234,50"; an optional leading minus. A lone point is the decimal mark; a
// comma after points makes the points thousands separators, which then group by three.
// No exponent, no spaces, at most 15 significant digits and below 10^14. Anything else
// gives nothing.
std::optional<long double> ParseStrictDecimal(const QString& text);

}  // namespace quiravo
