#include "core/Decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/AppError.h"

namespace quiravo {
namespace {

constexpr int kSignificant = 15;

// |value| as 15 significant digits d0..d14 and the decimal exponent of d0.
struct Digits {
    bool negative = false;
    char digit[kSignificant];
    int exponent = 0;
};

}  // namespace

std::string SignificantDigits(long double value) {
    // to_chars, unlike printf, ignores the process locale. A value that is exactly a
    // double (every amount read from the database, many typed ones) is converted as that
    // double: the same exact decimal expansion, rounded the same way, without the
    // big-number arithmetic the long double conversion does.
    char text[64];
    const auto asDouble = static_cast<double>(value);
    const auto result = static_cast<long double>(asDouble) == value
                            ? std::to_chars(text, text + sizeof text - 1, asDouble,
                                            std::chars_format::scientific, kSignificant - 1)
                            : std::to_chars(text, text + sizeof text - 1, value,
                                            std::chars_format::scientific, kSignificant - 1);
    return std::string(text, result.ptr);
}

namespace {

Digits Decompose(long double value) {
    Digits d;
    char text[64];
    const std::string digits = SignificantDigits(value);
    std::memcpy(text, digits.c_str(), digits.size() + 1);
    const char* p = text;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    int n = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && n < kSignificant) d.digit[n++] = *p;
    d.exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    return d;
}

enum class Ties { AwayFromZero, ToEven };

long double PowerOfTen(int decimals) {
    long double p = 1;
    for (int i = 0; i < decimals; ++i) p *= 10;
    return p;
}

}  // namespace

namespace detail {

std::int64_t ScaledRoundOnDigits(long double value, int decimals, bool halfEven) {
    const Ties ties = halfEven ? Ties::ToEven : Ties::AwayFromZero;
    if (value == 0) return 0;
    const Digits d = Decompose(value);
    // Digits that stand at or above the last kept place.
    const int keep = d.exponent + 1 + decimals;
    std::int64_t units = 0;
    if (keep >= kSignificant) {
        for (int i = 0; i < kSignificant; ++i) units = units * 10 + (d.digit[i] - '0');
        for (int i = kSignificant; i < keep; ++i) units *= 10;
    } else if (keep >= 0) {
        for (int i = 0; i < keep; ++i) units = units * 10 + (d.digit[i] - '0');
        const int next = d.digit[keep] - '0';
        bool up = next > 5;
        if (next == 5) {
            bool exactHalf = true;
            for (int i = keep + 1; i < kSignificant; ++i)
                exactHalf = exactHalf && d.digit[i] == '0';
            up = ties == Ties::AwayFromZero || !exactHalf || (units % 2 == 1);
        }
        if (up) ++units;
    }
    return d.negative ? -units : units;
}

// The value rounded to `decimals` places, as a whole number of 10^-decimals units.
// Fits: 15 digits at most plus a carry.
std::int64_t ScaledRound(long double value, int decimals, bool halfEven) {
    if (!std::isfinite(value) || std::fabs(value) >= kLargestDecimal)
        throw ArithmeticError(QStringLiteral("Valor fora do intervalo do campo"));
    if (value == 0) return 0;
    // Most values are nowhere near a half at the kept place: then rounding the value
    // itself gives what rounding its 15 digits gives. Taking 15 digits moves a value by
    // at most 5e-15 of itself, and the product below is exact to far better than that;
    // a value closer to a half than twice that goes by its digits.
    if (decimals >= 0 && decimals <= 18) {
        const long double scaled = std::fabs(value) * PowerOfTen(decimals);
        if (scaled < 9e18L) {
            const long double whole = std::floor(scaled);
            const long double fraction = scaled - whole;
            if (std::fabs(fraction - 0.5L) > scaled * 1e-14L + 1e-17L) {
                const auto units = static_cast<std::int64_t>(whole) + (fraction > 0.5L ? 1 : 0);
                return value < 0 ? -units : units;
            }
        }
    }
    return ScaledRoundOnDigits(value, decimals, halfEven);
}

}  // namespace detail

namespace {

std::int64_t ScaledRound(long double value, int decimals, Ties ties) {
    return detail::ScaledRound(value, decimals, ties == Ties::ToEven);
}

}  // namespace

long double RoundHalfAwayFromZero(long double value, int decimals) {
    return static_cast<long double>(ScaledRound(value, decimals, Ties::AwayFromZero)) /
           PowerOfTen(decimals);
}

long double RoundHalfEven(long double value, int decimals) {
    return static_cast<long double>(ScaledRound(value, decimals, Ties::ToEven)) /
           PowerOfTen(decimals);
}

std::int64_t ToCents(long double value) {
    return ScaledRound(value, 2, Ties::AwayFromZero);
}

long double FromCents(std::int64_t cents) {
    return static_cast<long double>(cents) / 100;
}

std::int64_t ToUnits(long double value, int decimals) {
    if (std::isfinite(value) && std::fabs(value) * PowerOfTen(decimals) >= 1e18L)
        throw ArithmeticError(QStringLiteral("Valor fora do intervalo do campo"));
    return ScaledRound(value, decimals, Ties::AwayFromZero);
}

long double FromUnits(std::int64_t units, int decimals) {
    return static_cast<long double>(units) / PowerOfTen(decimals);
}

QString FormatDecimal(long double value, int decimals, bool thousands) {
    const std::int64_t units = ScaledRound(value, decimals, Ties::AwayFromZero);
    // The digits of |units| from the last; then the text from its end: decimals, the comma,
    // the whole part with its thousands points, the sign.
    char digits[24];
    int count = 0;
    for (std::uint64_t rest = units < 0 ? 0 - static_cast<std::uint64_t>(units)
                                        : static_cast<std::uint64_t>(units);
         rest > 0 || count <= decimals; rest /= 10)
        digits[count++] = static_cast<char>('0' + rest % 10);
    char text[48];
    int at = sizeof text;
    for (int i = 0; i < decimals; ++i) text[--at] = digits[i];
    if (decimals > 0) text[--at] = ',';
    for (int i = decimals; i < count; ++i) {
        if (thousands && i > decimals && (i - decimals) % 3 == 0) text[--at] = '.';
        text[--at] = digits[i];
    }
    if (units < 0) text[--at] = '-';
    return QString::fromLatin1(text + at, static_cast<qsizetype>(sizeof text) - at);
}

namespace {

// "-123.45", "7", "0.5": at most 19 digits and at most 27 after the point, within the
// range a cell holds. The digits as a whole number over a power of ten, both exact in a
// long double, divided once: IEEE division rounds the exact quotient, so the result is
// the one from_chars gives, without its locale and big-number work. Anything else is left
// to from_chars.
bool ParseShortDecimal(const char* begin, const char* end, long double& value) {
    const char* p = begin;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    std::uint64_t digits = 0;
    int count = 0;
    int decimals = -1;
    bool any = false;
    for (; p < end; ++p) {
        if (*p == '.') {
            if (decimals >= 0 || !any) return false;
            decimals = 0;
            continue;
        }
        if (*p < '0' || *p > '9') return false;
        any = true;
        if (count > 0 || *p != '0') ++count;
        if (count > 19) return false;
        digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        if (decimals >= 0 && ++decimals > 27) return false;
    }
    if (!any || decimals == 0) return false;
    long double scale = 1;
    for (int i = 0; i < std::max(decimals, 0); ++i) scale *= 10;
    const long double magnitude = static_cast<long double>(digits) / scale;
    if (magnitude >= kLargestDecimal) return false;
    value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

ParsedDecimal ParseDecimalChecked(const QString& text) {
    // The text without its thousands points and spaces, the decimal comma as a point, in
    // Latin-1 ('?' for anything beyond it, which no number has): on the stack for any
    // text a cell holds.
    char buffer[64];
    QByteArray longer;
    qsizetype size = 0;
    for (QChar ch : text) {
        if (ch == QLatin1Char('.') || ch.isSpace()) continue;
        const char c = ch == QLatin1Char(',') ? '.' : (ch.unicode() > 0xff ? '?' : ch.toLatin1());
        if (size < qsizetype(sizeof buffer))
            buffer[size] = c;
        else {
            if (longer.isEmpty()) longer = QByteArray(buffer, size);
            longer += c;
        }
        ++size;
    }
    if (size == 0 || (size == 1 && buffer[0] == '-')) return {};
    const char* begin = longer.isEmpty() ? buffer : longer.constData();
    const char* end = begin + size;
    if (*begin == '+') ++begin;
    long double value = 0;
    if (ParseShortDecimal(begin, end, value)) return {value, ParseStatus::Ok};
    const auto result = std::from_chars(begin, end, value, std::chars_format::fixed);
    if (result.ptr != end ||
        (result.ec != std::errc() && result.ec != std::errc::result_out_of_range))
        return {0, ParseStatus::NotANumber};
    if (result.ec == std::errc::result_out_of_range || !std::isfinite(value) ||
        std::fabs(value) >= kLargestDecimal)
        return {0, ParseStatus::TooLarge};
    return {value, ParseStatus::Ok};
}

long double ParseDecimal(const QString& text) {
    return ParseDecimalChecked(text).value;
}

std::optional<long long> ParseWholeNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("-")) return std::nullopt;
    const ParsedDecimal parsed = ParseDecimalChecked(trimmed);
    if (parsed.status != ParseStatus::Ok || parsed.value != std::trunc(parsed.value))
        return std::nullopt;
    return static_cast<long long>(parsed.value);
}

namespace {

constexpr long double kLargestStoredInteger = 2147483647.0L;

}  // namespace

bool FitsStoredInteger(long double value, bool allowNegative) {
    if (!std::isfinite(value) || std::fabs(value) >= kLargestDecimal) return false;
    const long double whole = RoundHalfAwayFromZero(value, 0);
    return whole <= kLargestStoredInteger &&
           whole >= (allowNegative ? -kLargestStoredInteger - 1 : 0);
}

QString StoredIntegerMessage(const QString& field, bool allowNegative) {
    return allowNegative ? QStringLiteral(
                               "O valor de %1 está fora do intervalo: informe um número inteiro "
                               "entre -2.147.483.648 e 2.147.483.647.")
                               .arg(field)
                         : QStringLiteral(
                               "O valor de %1 está fora do intervalo: informe um número inteiro "
                               "de 0 a 2.147.483.647.")
                               .arg(field);
}

int StoredInteger(long double value, const QString& field, bool allowNegative) {
    if (!FitsStoredInteger(value, allowNegative))
        throw AppError(StoredIntegerMessage(field, allowNegative));
    return static_cast<int>(RoundHalfAwayFromZero(value, 0));
}

bool TextFitsStoredInteger(const QString& text, bool allowNegative) {
    const long double value = ParseDecimal(text);
    bool nonzero = false;
    for (QChar ch : text) nonzero = nonzero || (ch >= QLatin1Char('1') && ch <= QLatin1Char('9'));
    // ParseDecimal reads 0 for what it cannot take, such as twenty digits.
    if (value == 0 && nonzero) return false;
    return FitsStoredInteger(value, allowNegative);
}

int StoredIntegerOfText(const QString& text, const QString& field, bool allowNegative) {
    if (!TextFitsStoredInteger(text, allowNegative))
        throw AppError(StoredIntegerMessage(field, allowNegative));
    return StoredInteger(ParseDecimal(text), field, allowNegative);
}

std::optional<long double> ParseStrictDecimal(const QString& text) {
    const QString t = text;
    qsizetype i = 0;
    std::string plain;
    if (i < t.size() && t.at(i) == QLatin1Char('-')) {
        plain += '-';
        ++i;
    }
    const qsizetype comma = t.indexOf(QLatin1Char(','));
    if (comma >= 0 && t.indexOf(QLatin1Char(','), comma + 1) >= 0) return std::nullopt;
    const qsizetype points = t.count(QLatin1Char('.'));
    if (comma < 0 && points > 1) return std::nullopt;
    const bool thousands = comma >= 0 && points > 0;
    const qsizetype wholeEnd =
        comma >= 0 ? comma : (points ? t.indexOf(QLatin1Char('.')) : t.size());
    // The whole part: digits, and with thousands separators groups of three after the first.
    int digits = 0, group = -1, significant = 0;
    bool leading = true;
    for (; i < wholeEnd; ++i) {
        const QChar ch = t.at(i);
        if (thousands && ch == QLatin1Char('.')) {
            if (digits == 0 || (group >= 0 && group != 3) || (group < 0 && digits > 3))
                return std::nullopt;
            group = 0;
            continue;
        }
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return std::nullopt;
        ++digits;
        if (group >= 0) ++group;
        if (ch != QLatin1Char('0')) leading = false;
        if (!leading) ++significant;
        plain += char(ch.unicode());
    }
    if (digits == 0 || (group >= 0 && group != 3)) return std::nullopt;
    if (wholeEnd < t.size()) {
        plain += '.';
        int decimals = 0;
        for (i = wholeEnd + 1; i < t.size(); ++i) {
            const QChar ch = t.at(i);
            if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return std::nullopt;
            ++decimals;
            if (ch != QLatin1Char('0')) leading = false;
            if (!leading) ++significant;
            plain += char(ch.unicode());
        }
        if (decimals == 0) return std::nullopt;
    }
    if (significant > kSignificant) return std::nullopt;
    long double value = 0;
    const auto result =
        std::from_chars(plain.data(), plain.data() + plain.size(), value, std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size() ||
        !std::isfinite(value) || std::fabs(value) >= kLargestDecimal)
        return std::nullopt;
    return value;
}

}  // namespace quiravo
