/*
 * Rounds doubles and turns numbers into text. toFixed() rounds by hand on decimal digits and
 * passes huge values to numberToString(), which prints whole numbers in full and leaves fractions
 * to Qt's shortest form. toBase36() stands apart and works on unsigned integers.
 */
#include "core/base/js_number.h"

#include <QLocale>

#include <cmath>
#include <cstdio>

namespace velmora::js {

double mathRound(double x)
{
    if (!std::isfinite(x))
        return x;
    return std::floor(x + 0.5);
}

QString toFixed(double x, int digits)
{
    if (!std::isfinite(x))
        return std::isnan(x) ? QStringLiteral("NaN")
                             : (x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
    if (std::fabs(x) >= 1e21)
        return numberToString(x);
    // Work on the exact decimal expansion so that 1.005 rounds as its stored
    // value (1.00499...) while a true tie such as 2.5 goes away from zero.
    char buf[512];
    // Values from 1e21 up have already returned, so at most 21 integer digits, the point and 60
    // decimals are written, well within the buffer.
    std::snprintf(buf, sizeof buf, "%.60f", std::fabs(x));
    QString exact = QString::fromLatin1(buf);
    const qsizetype dot = exact.indexOf(QLatin1Char('.'));
    QString intPart = exact.left(dot);
    QString frac = exact.mid(dot + 1);
    QString kept = intPart + frac.left(digits);
    // The first digit that is cut off decides: 2.5 with no decimals keeps 2, sees the 5 and
    // becomes 3.
    const bool roundUp = frac.size() > digits && frac.at(digits) >= QLatin1Char('5');
    if (roundUp) {
        int i = int(kept.size()) - 1;
        while (i >= 0) {
            if (kept[i] == QLatin1Char('9')) {
                kept[i] = QLatin1Char('0');
                --i;
            } else {
                kept[i] = QChar(kept[i].unicode() + 1);
                break;
            }
        }
        // The carry ran through all the digits: 9.99 with one decimal keeps 99, which turns into
        // 00 and then 100, split below into 10.0.
        if (i < 0)
            kept.prepend(QLatin1Char('1'));
    }
    QString whole = kept.left(kept.size() - digits);
    QString decimals = kept.right(digits);
    QString out = whole.isEmpty() ? QStringLiteral("0") : whole;
    if (digits > 0)
        out += QLatin1Char('.') + decimals;
    const bool isZero = out.count(QLatin1Char('0')) + out.count(QLatin1Char('.')) == out.size();
    if (x < 0 && !isZero)
        out.prepend(QLatin1Char('-'));
    return out;
}

QString numberToString(double x)
{
    if (std::isnan(x))
        return QStringLiteral("NaN");
    if (std::isinf(x))
        return x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (x == 0)
        return QStringLiteral("0");
    if (x == std::trunc(x) && std::fabs(x) < 1e21)
        return QString::number(x, 'f', 0);
    // Shortest representation that reads back to the same double.
    return QLocale::c().toString(x, 'g', QLocale::FloatingPointShortest);
}

QString toBase36(std::uint64_t value)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (value == 0)
        return QStringLiteral("0");
    QString out;
    // Remainders come out lowest digit first, hence the prepend: 71 gives z, then 1, so "1z". Zero
    // would skip the loop and leave no text.
    while (value > 0) {
        out.prepend(QLatin1Char(digits[value % 36]));
        value /= 36;
    }
    return out;
}

} // namespace velmora::js
