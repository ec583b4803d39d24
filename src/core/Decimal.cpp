#include "core/Decimal.h"

#include "core/AppError.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace quiravo {
namespace {

constexpr int kSignificant = 15;

// |value| as 15 significant digits d0..d14 and the decimal exponent of d0.
struct Digits {
    bool negative = false;
    char digit[kSignificant];
    int exponent = 0;
};

Digits Decompose(long double value) {
    Digits d;
    // to_chars, unlike printf, ignores the process locale.
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text - 1, value, std::chars_format::scientific,
                      kSignificant - 1);
    *result.ptr = '\0';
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

// The value rounded to `decimals` places, as a whole number of 10^-decimals units.
// Fits: 15 digits at most plus a carry.
std::int64_t ScaledRound(long double value, int decimals, Ties ties) {
    if (!std::isfinite(value) || std::fabs(value) >= kLargestDecimal)
        throw ArithmeticError(QStringLiteral("Valor fora do intervalo do campo"));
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
            for (int i = keep + 1; i < kSignificant; ++i) exactHalf = exactHalf && d.digit[i] == '0';
            up = ties == Ties::AwayFromZero || !exactHalf || (units % 2 == 1);
        }
        if (up) ++units;
    }
    return d.negative ? -units : units;
}

long double PowerOfTen(int decimals) {
    long double p = 1;
    for (int i = 0; i < decimals; ++i) p *= 10;
    return p;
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

std::int64_t ToCents(long double value) { return ScaledRound(value, 2, Ties::AwayFromZero); }

long double FromCents(std::int64_t cents) { return static_cast<long double>(cents) / 100; }

QString FormatDecimal(long double value, int decimals, bool thousands) {
    const std::int64_t units = ScaledRound(value, decimals, Ties::AwayFromZero);
    std::string digits = std::to_string(units < 0 ? -units : units);
    if (static_cast<int>(digits.size()) <= decimals)
        digits.insert(0, decimals + 1 - digits.size(), '0');
    const std::string whole = digits.substr(0, digits.size() - decimals);
    QString out;
    if (units < 0) out += QLatin1Char('-');
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (thousands && i > 0 && (whole.size() - i) % 3 == 0) out += QLatin1Char('.');
        out += QLatin1Char(whole[i]);
    }
    if (decimals > 0)
        out += QLatin1Char(',') + QString::fromLatin1(digits.substr(digits.size() - decimals));
    return out;
}

long double ParseDecimal(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    for (QChar ch : text) {
        if (ch == QLatin1Char('.') || ch.isSpace()) continue;
        plain += ch == QLatin1Char(',') ? QLatin1Char('.') : ch;
    }
    if (plain.isEmpty() || plain == QLatin1String("-")) return 0;
    const QByteArray bytes = plain.toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    if (*begin == '+') ++begin;
    long double value = 0;
    const auto result = std::from_chars(begin, end, value, std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value) ||
        std::fabs(value) >= kLargestDecimal)
        return 0;
    return value;
}

}  // namespace quiravo
