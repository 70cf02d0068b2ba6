/*
 * Reads tag updates and batches straight from received JSON bytes into TagEntry values, without
 * building a document for the whole payload. readUpdate() and readBatch() run a Scan, a cursor
 * that only moves forward, and readItem() fills one entry per object. Plain texts go through the
 * intern tables, while escaped strings and nested containers are handed to QJsonDocument in
 * slices. A result of false means the payload was refused and out is back at its former length, so
 * the caller can still take the general path.
 */
#include "data/realtime/tag_batch_reader.h"

#include "protocol/ws_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace velmora::realtime {

namespace {

// Bounds the recursion of skip(), so deeply nested input is refused instead of exhausting the
// stack.
constexpr int MAX_DEPTH = 64;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The rare strings with escapes or non-ASCII text are decoded, and validated,
// by the general parser itself, so both paths read them alike.
bool decodeString(QByteArrayView raw, QString &out)
{
    // The string is wrapped in a one-element array because fromJson() takes an array or object at
    // the top level; the 4 reserved bytes are the added brackets and quotes.
    QByteArray quoted;
    quoted.reserve(raw.size() + 4);
    quoted.append("[\"").append(raw).append("\"]");
    const QJsonDocument doc = QJsonDocument::fromJson(quoted);
    if (!doc.isArray() || doc.array().size() != 1 || !doc.array().at(0).isString())
        return false;
    out = doc.array().at(0).toString();
    return true;
}

enum class Member { TagId, TagName, Value, DisplayValue, Quality, Timestamp, ActiveAlarms, Other };

Member memberOf(QByteArrayView key)
{
    // The switch on length picks the candidates first, so memcmp stays within the key: a 5-byte
    // key can only be tagId or value.
    const auto equals = [&key](std::string_view name) {
        return std::memcmp(key.data(), name.data(), name.size()) == 0;
    };
    switch (key.size()) {
    case 5:
        return equals("tagId") ? Member::TagId : equals("value") ? Member::Value : Member::Other;
    case 7:
        return equals("quality") ? Member::Quality : equals("tagName") ? Member::TagName : Member::Other;
    case 9:
        return equals("timestamp") ? Member::Timestamp : Member::Other;
    case 12:
        return equals("displayValue")   ? Member::DisplayValue
               : equals("activeAlarms") ? Member::ActiveAlarms
                                        : Member::Other;
    default:
        return Member::Other;
    }
}

} // namespace

// Strict JSON over the received bytes: accepts no more than QJsonDocument does.
class TagBatchReader::Scan
{
public:
    explicit Scan(QByteArrayView text) : m_p(text.data()), m_end(text.data() + text.size()) {}

    bool atEnd()
    {
        skipSpace();
        return m_p == m_end;
    }
    // On a mismatch only whitespace has been passed, so the caller can try another character.
    bool consume(char c)
    {
        skipSpace();
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }
    // Gives '\0' at the end of the text, which value() sends on to number(), where it fails.
    char peek()
    {
        skipSpace();
        return m_p == m_end ? '\0' : *m_p;
    }

    // A string token's bytes between the quotes; `plain` when they are the
    // text itself (ASCII without escapes).
    bool token(QByteArrayView &raw, bool &plain)
    {
        if (!consume('"'))
            return false;
        const char *start = m_p;
        plain = true;
        while (m_p != m_end && *m_p != '"') {
            const auto byte = static_cast<unsigned char>(*m_p);
            // The byte after a backslash is stepped over unseen, so an escaped quote does not end
            // the token; decodeString() later checks the escape.
            if (byte == '\\') {
                plain = false;
                if (++m_p == m_end)
                    return false;
            } else if (byte < 0x20) {
                return false;
            } else if (byte >= 0x80) {
                plain = false;
            }
            ++m_p;
        }
        if (m_p == m_end)
            return false;
        raw = QByteArrayView(start, m_p - start);
        ++m_p;
        return true;
    }

    // A member name as UTF-8; `storage` holds it when it had to be decoded.
    bool key(QByteArrayView &name, QByteArray &storage)
    {
        bool plain = true;
        if (!token(name, plain))
            return false;
        if (!plain) {
            QString decoded;
            if (!decodeString(name, decoded))
                return false;
            storage = decoded.toUtf8();
            // name now points into storage, which must therefore live as long as name is used.
            name = storage;
        }
        return consume(':');
    }

    bool string(QString &out)
    {
        QByteArrayView raw;
        bool plain = true;
        if (!token(raw, plain))
            return false;
        if (plain) {
            out = QString::fromLatin1(raw);
            return true;
        }
        return decodeString(raw, out);
    }

    // Integers are kept as integers, as the general parser does: literals that
    // fit exactly, other spellings ("1E+2", "-0.0") when their value is whole.
    bool number(QJsonValue &out)
    {
        Number n;
        if (!numberToken(n))
            return false;
        // Integers over 15 digits are parsed as qint64 to keep every digit: 9007199254740993 would
        // become 9007199254740992 as a double. One beyond the range, such as 9223372036854775808,
        // falls through and stays a double.
        if (n.integral && !n.exact) {
            qint64 whole = 0;
            const auto result = std::from_chars(n.start, m_p, whole);
            if (result.ec == std::errc() && result.ptr == m_p) {
                out = QJsonValue(whole);
                return true;
            }
        }
        double d = 0;
        if (!toDouble(n, d))
            return false;
        // The bounds are those of qint64, with 2^63 itself excluded because it doesn't fit. 1E+2
        // becomes the integer 100, and 2.50 remains 2.5.
        if (std::trunc(d) == d && d >= -0x1p63 && d < 0x1p63)
            out = QJsonValue(qint64(d));
        else
            out = QJsonValue(d);
        return true;
    }

    bool number(double &out)
    {
        Number n;
        return numberToken(n) && toDouble(n, out);
    }

private:
    struct Number
    {
        const char *start = nullptr;
        bool negative = false;
        bool integral = true; // no fraction, no exponent
        // Up to 15 significant digits without exponent: mantissa / 10^fractionDigits
        // is then exact in a double division (both operands are exact).
        bool exact = true;
        quint64 mantissa = 0;
        int digitCount = 0;
        int fractionDigits = 0;
    };
    static constexpr int EXACT_DIGITS = 15;

    // JSON's number grammar exactly: no leading zeros, '+', bare '.', NaN or Infinity.
    bool numberToken(Number &n)
    {
        skipSpace();
        n.start = m_p;
        if (m_p != m_end && *m_p == '-') {
            n.negative = true;
            ++m_p;
        }
        if (m_p == m_end)
            return false;
        // After a leading 0 no further digit is taken, so 012 ends the number at 0 and the caller
        // fails on the 1.
        if (*m_p == '0') {
            ++m_p;
            ++n.digitCount;
        } else if (!digits(n)) {
            return false;
        }
        if (m_p != m_end && *m_p == '.') {
            ++m_p;
            const int before = n.digitCount;
            if (!digits(n))
                return false;
            n.fractionDigits = n.digitCount - before;
            n.integral = false;
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            const char *exponent = m_p;
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
            if (m_p == exponent)
                return false;
            n.integral = false;
            n.exact = false;
        }
        // digitCount includes a leading zero, so 0.5 counts as 2 digits with fractionDigits 1.
        n.exact = n.exact && n.digitCount <= EXACT_DIGITS;
        return true;
    }

    bool digits(Number &n)
    {
        const char *start = m_p;
        while (m_p != m_end && isDigit(*m_p)) {
            n.mantissa = n.mantissa * 10 + quint64(*m_p - '0'); // only used while digitCount <= 15
            ++n.digitCount;
            ++m_p;
        }
        return m_p != start;
    }

    bool toDouble(const Number &n, double &out) const
    {
        static constexpr double powersOf10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        // -1.25 has mantissa 125 and fractionDigits 2, so 125 / 100 gives 1.25 and then -1.25. At
        // most 15 digits with at least one before the point keep fractionDigits at 14 or less,
        // inside the table.
        if (n.exact) {
            const double magnitude = double(n.mantissa) / powersOf10[n.fractionDigits];
            out = n.negative ? -magnitude : magnitude;
            return true;
        }
        const auto result = std::from_chars(n.start, m_p, out);
        // from_chars reports overflow as an error, so 1e400 is refused, not read as infinity.
        return result.ec == std::errc() && result.ptr == m_p && std::isfinite(out);
    }

public:
    bool literal(const char *word)
    {
        skipSpace();
        const auto n = qsizetype(std::strlen(word));
        if (m_end - m_p < n || std::memcmp(m_p, word, size_t(n)) != 0)
            return false;
        m_p += n;
        return true;
    }

    // Any value: scalars directly, containers through the general parser on their slice.
    bool value(QJsonValue &out)
    {
        switch (peek()) {
        case '"': {
            QString s;
            if (!string(s))
                return false;
            out = std::move(s);
            return true;
        }
        case 't':
            // out is set before the word is checked; it has no meaning when false is returned.
            out = true;
            return literal("true");
        case 'f':
            out = false;
            return literal("false");
        case 'n':
            out = QJsonValue(QJsonValue::Null);
            return literal("null");
        case '{':
        case '[': {
            const char *start = m_p;
            // skip() finds the end of the container, and the slice between start and m_p is then
            // parsed as the only element of an array.
            if (!skip())
                return false;
            QByteArray wrapped;
            wrapped.reserve(m_p - start + 2);
            wrapped.append('[').append(start, m_p - start).append(']');
            const QJsonDocument doc = QJsonDocument::fromJson(wrapped);
            if (!doc.isArray())
                return false;
            out = doc.array().at(0);
            return true;
        }
        default:
            return number(out);
        }
    }

    // Steps over one value, checking it as strictly as reading it would.
    bool skip(int depth = 0)
    {
        // Depth grows by one per container level, and 65 or more is refused even for a scalar.
        if (depth > MAX_DEPTH)
            return false;
        const char c = peek();
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++m_p;
            // An empty container ends here; below, each comma must be followed by another element,
            // so a trailing comma fails.
            if (consume(close))
                return true;
            do {
                if (c == '{') {
                    QByteArrayView name;
                    QByteArray storage;
                    if (!key(name, storage))
                        return false;
                }
                if (!skip(depth + 1))
                    return false;
            } while (consume(','));
            return consume(close);
        }
        if (c == '"') {
            // Read in full and thrown away, so a bad escape is caught in skipped members too.
            QString ignored;
            return string(ignored);
        }
        QJsonValue ignored;
        return value(ignored);
    }

private:
    void skipSpace()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    const char *m_p;
    const char *m_end;
};

// A member the general path reads with toString(): the text, or "" for anything else.
template<typename Text>
bool TagBatchReader::readText(Scan &scan, InternTable<Text> &table, std::size_t ordinal, Text &out)
{
    // A number, null or container counts as empty text but must still be valid JSON.
    if (scan.peek() != '"') {
        out = Text();
        return scan.skip();
    }
    QByteArrayView raw;
    bool plain = true;
    if (!scan.token(raw, plain))
        return false;
    if (plain) {
        out = table.intern(raw, ordinal);
        return true;
    }
    QString decoded;
    if (!decodeString(raw, decoded))
        return false;
    // Decoded strings bypass the intern table, which is looked up by raw bytes.
    out = Text(std::move(decoded));
    return true;
}

bool TagBatchReader::readTimestamp(Scan &scan, qint64 arrivalMs, qint64 &out)
{
    // Numbers, the usual case, skip the JSON value.
    const char c = scan.peek();
    if (c == '-' || isDigit(c)) {
        double ms = 0;
        if (!scan.number(ms))
            return false;
        // Goes through the shared function so numbers get the same rules as other timestamps; the
        // qualifier is needed because this member hides that name.
        out = realtime::readTimestamp(QJsonValue(ms), arrivalMs);
        return true;
    }
    QJsonValue timestamp;
    if (!scan.value(timestamp))
        return false;
    out = realtime::readTimestamp(timestamp, arrivalMs);
    return true;
}

bool TagBatchReader::readItem(Scan &scan, qint64 arrivalMs, std::size_t ordinal, std::vector<TagEntry> &out)
{
    static const QString goodQuality = QString(ws::quality::GOOD);
    if (!scan.consume('{'))
        return false;
    // The reference stays valid because nothing else is added to out until the item is done. On
    // failure the half-filled entry is left there for readUpdate() or readBatch() to remove.
    TagEntry &entry = out.emplace_back();
    // Stands unless the item has a timestamp member, which overwrites it.
    entry.timestamp = arrivalMs;
    unsigned seen = 0;
    if (!scan.consume('}')) {
        do {
            QByteArrayView name;
            QByteArray storage;
            if (!scan.key(name, storage))
                return false;
            const Member member = memberOf(name);
            if (member != Member::Other) {
                // Which of two equal members wins is the general parser's business.
                const unsigned bit = 1u << unsigned(member);
                // seen holds a bit per known member: tagId is bit 0 and value bit 2, so a second
                // value finds 4 already set and the payload is refused.
                if (seen & bit)
                    return false;
                seen |= bit;
            }
            bool ok = false;
            switch (member) {
            case Member::TagId:
                if (scan.peek() == '"') {
                    ok = readText(scan, m_ids, ordinal, entry.tagId);
                } else {
                    QJsonValue id;
                    ok = scan.value(id);
                    // An id that is not a string is turned into text by tagIdText(), where
                    // readText() would have made it empty.
                    entry.tagId = TagKey(tagIdText(id));
                }
                break;
            case Member::TagName:
                ok = readText(scan, m_names, ordinal, entry.tagName);
                break;
            case Member::Quality:
                ok = readText(scan, m_qualities, 0, entry.quality); // mostly one code throughout
                break;
            case Member::Value:
                ok = scan.value(entry.value);
                break;
            case Member::DisplayValue:
                ok = scan.value(entry.displayValue);
                break;
            case Member::Timestamp:
                ok = readTimestamp(scan, arrivalMs, entry.timestamp);
                break;
            case Member::ActiveAlarms:
                ok = scan.value(entry.activeAlarms);
                break;
            case Member::Other:
                ok = scan.skip();
                break;
            }
            if (!ok)
                return false;
        } while (scan.consume(','));
        if (!scan.consume('}'))
            return false;
    }
    if (entry.tagId.id().isEmpty()) {
        out.pop_back(); // items without a tag are skipped, as on the general path
        return true;
    }
    // Covers both a missing quality and one that was not text.
    if (entry.quality.isEmpty())
        entry.quality = goodQuality;
    return true;
}

bool TagBatchReader::readUpdate(QByteArrayView payload, qint64 arrivalMs, std::vector<TagEntry> &out)
{
    const std::size_t start = out.size();
    Scan scan(payload);
    // A lone update has no position, hence ordinal 0. An object without a tag still succeeds and
    // adds nothing; bytes other than whitespace after the object make it fail.
    if (!readItem(scan, arrivalMs, 0, out) || !scan.atEnd()) {
        out.resize(start);
        return false;
    }
    return true;
}

bool TagBatchReader::readBatch(QByteArrayView payload, qint64 arrivalMs, std::vector<TagEntry> &out)
{
    const std::size_t start = out.size();
    // Removes entries of earlier items too, so a late error leaves no part of the batch behind.
    auto fail = [&] {
        out.resize(start);
        return false;
    };
    Scan scan(payload);
    if (!scan.consume('{'))
        return fail();
    bool sawData = false;
    if (!scan.consume('}')) {
        do {
            QByteArrayView name;
            QByteArray storage;
            if (!scan.key(name, storage))
                return fail();
            if (name != "data") {
                if (!scan.skip())
                    return fail();
                // In a do-while loop, continue goes to the comma test below, so the next member is
                // still read.
                continue;
            }
            // A repeated data member is refused, like repeated known members of an item.
            if (sawData)
                return fail();
            sawData = true;
            // A data member that is not an array counts as an empty batch, provided it is valid
            // JSON.
            if (scan.peek() != '[') {
                if (!scan.skip())
                    return fail();
                continue;
            }
            scan.consume('[');
            if (scan.consume(']'))
                continue;
            // Counts objects only, including those dropped for lack of a tag, and gives the intern
            // tables the position among them.
            std::size_t ordinal = 0;
            do {
                // Non-object items are skipped, as on the general path.
                const bool ok = scan.peek() == '{' ? readItem(scan, arrivalMs, ordinal++, out) : scan.skip();
                if (!ok)
                    return fail();
            } while (scan.consume(','));
            if (!scan.consume(']'))
                return fail();
        } while (scan.consume(','));
        if (!scan.consume('}'))
            return fail();
    }
    return scan.atEnd() ? true : fail();
}

} // namespace velmora::realtime
