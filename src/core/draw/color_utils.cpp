/*
 * Converts colours between hex text, rgb()/rgba() text, integer channels and HSL, and derives
 * lighter, darker, mixed and contrasting colours. The ColorUtils operations on hex text go through
 * hexToRgb, compute on the channels and format the result; on unreadable text they hand back an
 * input or a fixed colour. parseStoredColor is the wider reader for saved colours, which may carry
 * alpha as a fourth pair, and toStoredColor writes a form it can read back.
 */
#include "core/draw/color_utils.h"

#include "core/base/js_number.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>

namespace velmora {
namespace {

// Clamps before the cast, since converting a double outside int's range is undefined. The cast
// drops the fraction, so 127.9 gives 127.
int clampChannel(double v)
{
    return int(std::clamp(v, 0.0, 255.0));
}

// p and q are the lowest and highest channel values, t the hue shifted for one channel. A single
// turn of correction is enough: a hue in 0..1 shifted by a third lies between -1/3 and 4/3.
double hueToRgb(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 1.0 / 2)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Reads `count` hex digit pairs after an optional '#'; empty when malformed.
std::optional<std::array<int, 4>> readHexPairs(QStringView digits)
{
    std::array<int, 4> out{0, 0, 0, 255};
    const qsizetype pairs = digits.size() / 2;
    // Halving hides an odd digit (7 / 2 is 3), so evenness is tested too. Three pairs leave the
    // preset alpha of 255 in place.
    if (digits.size() % 2 != 0 || pairs < 3 || pairs > 4)
        return std::nullopt;
    for (qsizetype i = 0; i < pairs; ++i) {
        const int hi = hexDigit(digits[i * 2]);
        const int lo = hexDigit(digits[i * 2 + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out[size_t(i)] = hi * 16 + lo;
    }
    return out;
}

QString hex2(int v)
{
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString ColorUtils::rgbToHex(int r, int g, int b)
{
    return QLatin1Char('#') + hex2(std::clamp(r, 0, 255)) + hex2(std::clamp(g, 0, 255)) + hex2(std::clamp(b, 0, 255));
}

std::optional<Rgb> ColorUtils::hexToRgb(const QString &hex)
{
    QStringView digits(hex);
    if (digits.startsWith(QLatin1Char('#')))
        digits = digits.mid(1);
    // Eight digits are refused here rather than losing their alpha; parseStoredColor takes those.
    if (digits.size() != 6)
        return std::nullopt;
    const auto pairs = readHexPairs(digits);
    if (!pairs)
        return std::nullopt;
    return Rgb{(*pairs)[0], (*pairs)[1], (*pairs)[2]};
}

Hsl ColorUtils::rgbToHsl(int r, int g, int b)
{
    const double rf = r / 255.0, gf = g / 255.0, bf = b / 255.0;
    const double mx = std::max({rf, gf, bf});
    const double mn = std::min({rf, gf, bf});
    Hsl out;
    out.l = (mx + mn) / 2;
    // A grey has no hue, and d would be zero in the divisions below, so h and s stay 0.
    if (mx == mn)
        return out;
    const double d = mx - mn;
    out.s = out.l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    // Hue is counted in sixths of a turn. Between red and magenta the difference is negative, so 6
    // is added: (255, 0, 51) gives -0.2 + 6 = 5.8, then 5.8 / 6, about 0.967.
    if (mx == rf)
        out.h = (gf - bf) / d + (gf < bf ? 6 : 0);
    else if (mx == gf)
        out.h = (bf - rf) / d + 2;
    else
        out.h = (rf - gf) / d + 4;
    out.h /= 6;
    return out;
}

Rgb ColorUtils::hslToRgb(double h, double s, double l)
{
    double r = l, g = l, b = l;
    if (s != 0) {
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        r = hueToRgb(p, q, h + 1.0 / 3);
        g = hueToRgb(p, q, h);
        b = hueToRgb(p, q, h - 1.0 / 3);
    }
    return Rgb{int(js::mathRound(r * 255)), int(js::mathRound(g * 255)), int(js::mathRound(b * 255))};
}

QString ColorUtils::lightenColor(const QString &hex, double amount)
{
    const auto rgb = hexToRgb(hex);
    if (!rgb)
        return hex;
    // The same whole step is added to each channel: 0.2 is 51, so "#102030" becomes "#435363".
    // Channels that hit 0 or 255 stop there, which can shift the hue.
    const double delta = js::mathRound(amount * 255);
    return rgbToHex(clampChannel(rgb->r + delta), clampChannel(rgb->g + delta), clampChannel(rgb->b + delta));
}

QString ColorUtils::darkenColor(const QString &hex, double amount)
{
    return lightenColor(hex, -amount);
}

QString ColorUtils::hexToRgba(const QString &hex, double alpha)
{
    const auto rgb = hexToRgb(hex);
    if (!rgb)
        return hex;
    return toRgbaString(Rgba{rgb->r, rgb->g, rgb->b, std::clamp(alpha, 0.0, 1.0)});
}

QString ColorUtils::adjustBrightness(const QString &hex, double amount)
{
    const auto rgb = hexToRgb(hex);
    if (!rgb)
        return hex;
    Hsl hsl = rgbToHsl(rgb->r, rgb->g, rgb->b);
    // Only the lightness moves, so hue and saturation are kept, unlike in lightenColor. "#FF0000"
    // with 0.2 goes from l = 0.5 to 0.7 and comes out as "#FF6666".
    hsl.l = std::clamp(hsl.l + amount, 0.0, 1.0);
    const Rgb out = hslToRgb(hsl.h, hsl.s, hsl.l);
    return rgbToHex(out.r, out.g, out.b);
}

QString ColorUtils::mixColors(const QString &first, const QString &second, double ratio)
{
    const auto a = hexToRgb(first);
    const auto b = hexToRgb(second);
    if (!a || !b)
        return first;
    // Ratio 0 gives the first colour and 1 the second; 0 and 200 at 0.25 mix to 50. A ratio
    // outside that range overshoots, and rgbToHex then clamps the channels.
    auto mix = [ratio](int x, int y) { return int(js::mathRound(x + (y - x) * ratio)); };
    return rgbToHex(mix(a->r, b->r), mix(a->g, b->g), mix(a->b, b->b));
}

QString ColorUtils::getContrastColor(const QString &hex)
{
    const auto rgb = hexToRgb(hex);
    if (!rgb)
        return QStringLiteral("#000000");
    // The weights sum to 1000, so brightness stays in 0..255. Pure green scores about 150 and gets
    // black, pure red about 76 and gets white.
    const double brightness = (299.0 * rgb->r + 587.0 * rgb->g + 114.0 * rgb->b) / 1000;
    return brightness > 128 ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF");
}

std::optional<Rgba> ColorUtils::parseColor(const QString &text)
{
    const QString s = text.trimmed();
    if (s.startsWith(QLatin1Char('#'))) {
        const auto rgb = hexToRgb(s);
        if (!rgb)
            return std::nullopt;
        return Rgba{rgb->r, rgb->g, rgb->b, 1};
    }
    // Stricter than parseStoredColor: lower case, whole-number channels, and an alpha that is
    // required for rgba and refused for rgb.
    static const QRegularExpression rgbRe(QStringLiteral(R"(^rgb\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*\)$)"));
    static const QRegularExpression rgbaRe(
        QStringLiteral(R"(^rgba\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d*\.?\d+)\s*\)$)"));
    if (const auto m = rgbRe.match(s); m.hasMatch())
        return Rgba{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), 1};
    if (const auto m = rgbaRe.match(s); m.hasMatch())
        return Rgba{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toDouble()};
    return std::nullopt;
}

QString ColorUtils::toRgbaString(const Rgba &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.r).arg(c.g).arg(c.b).arg(js::numberToString(c.a));
}

QString ColorUtils::toRgbString(const Rgb &c)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(c.r).arg(c.g).arg(c.b);
}

QString ColorUtils::lightenTowardsWhite(const QString &hex, double percent)
{
    const auto rgb = hexToRgb(hex);
    if (!rgb)
        return hex;
    // Moves by a share of the distance left to 255 and rounds down: 100 at 50 percent is 177.5, so
    // 177. The result is "rgb(...)" text, which hexToRgb can't read back.
    auto up = [percent](int c) { return int(std::floor(c + (255 - c) * percent / 100)); };
    return toRgbString(Rgb{up(rgb->r), up(rgb->g), up(rgb->b)});
}

QString ColorUtils::darkenTowardsBlack(const QString &hex, double percent)
{
    const auto rgb = hexToRgb(hex);
    if (!rgb)
        return hex;
    auto down = [percent](int c) { return int(std::floor(c * (1 - percent / 100))); };
    return toRgbString(Rgb{down(rgb->r), down(rgb->g), down(rgb->b)});
}

std::optional<QColor> parseStoredColor(const QString &text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    if (s.compare(QLatin1String("transparent"), Qt::CaseInsensitive) == 0)
        return QColor(0, 0, 0, 0);
    if (s.startsWith(QLatin1Char('#'))) {
        QStringView digits = QStringView(s).mid(1);
        if (digits.size() == 3 || digits.size() == 4) {
            // Short forms: each digit doubled, alpha last as for the long forms.
            QString longForm;
            for (QChar c : digits)
                longForm += QString(2, c);
            // Doubling gives six or eight digits, so this recurses just once: "#F80" is read as
            // "#FF8800".
            return parseStoredColor(QLatin1Char('#') + longForm);
        }
        const auto pairs = readHexPairs(digits);
        if (!pairs)
            return std::nullopt;
        return QColor((*pairs)[0], (*pairs)[1], (*pairs)[2], (*pairs)[3]);
    }
    static const QRegularExpression fnRe(
        QStringLiteral(R"(^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(?:,\s*([\d.]+%?)\s*)?\)$)"),
        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = fnRe.match(s); m.hasMatch()) {
        double alpha = 1;
        // Without a fourth value the colour stays opaque, for rgba( as well as rgb(. "20%" and
        // "0.2" both end up as alpha 51.
        if (m.capturedLength(4) > 0) {
            QString a = m.captured(4);
            alpha = a.endsWith(QLatin1Char('%')) ? a.chopped(1).toDouble() / 100 : a.toDouble();
        }
        return QColor(clampChannel(m.captured(1).toDouble()), clampChannel(m.captured(2).toDouble()),
                      clampChannel(m.captured(3).toDouble()),
                      clampChannel(js::mathRound(std::clamp(alpha, 0.0, 1.0) * 255)));
    }
    // Names only (letters): hex never reaches QColor's parser.
    static const QRegularExpression nameRe(QStringLiteral("^[A-Za-z]+$"));
    if (nameRe.match(s).hasMatch()) {
        const QColor named = QColor::fromString(s);
        if (named.isValid())
            return named;
    }
    return std::nullopt;
}

QColor storedColorOr(const QString &text, const QColor &fallback)
{
    return parseStoredColor(text).value_or(fallback);
}

bool isTransparentColor(const QString &text)
{
    const auto c = parseStoredColor(text);
    // Unreadable text counts as not transparent. The test is on the rounded alpha, so "rgba(0, 0,
    // 0, 0.001)" is transparent.
    return c && c->alpha() == 0;
}

QString toStoredColor(const QColor &c)
{
    return QLatin1Char('#') + hex2(c.red()) + hex2(c.green()) + hex2(c.blue()) + hex2(c.alpha());
}

} // namespace velmora
