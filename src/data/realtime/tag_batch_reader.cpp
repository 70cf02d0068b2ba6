#include "data/realtime/tag_batch_reader.h"

#include "data/realtime/ws_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <charconv>
#include <cmath>

namespace velmora::realtime {

namespace {

constexpr int MAX_DEPTH = 64;

class Scanner
{
public:
    explicit Scanner(QByteArrayView text) : m_p(text.data()), m_end(text.data() + text.size()) {}

    bool atEnd()
    {
        skipSpace();
        return m_p == m_end;
    }
    bool consume(char c)
    {
        skipSpace();
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }
    char peek()
    {
        skipSpace();
        return m_p == m_end ? '\0' : *m_p;
    }
    const char *position() const { return m_p; }

    // A string's raw bytes between the quotes; `escaped` tells whether it needs decoding.
    bool rawString(QByteArrayView &raw, bool &escaped)
    {
        if (!consume('"'))
            return false;
        const char *start = m_p;
        escaped = false;
        while (m_p != m_end && *m_p != '"') {
            if (*m_p == '\\') {
                escaped = true;
                if (++m_p == m_end)
                    return false;
            } else if (static_cast<unsigned char>(*m_p) < 0x20) {
                return false;
            }
            ++m_p;
        }
        if (m_p == m_end)
            return false;
        raw = QByteArrayView(start, m_p - start);
        ++m_p;
        return true;
    }

    bool string(QString &out)
    {
        QByteArrayView raw;
        bool escaped = false;
        if (!rawString(raw, escaped))
            return false;
        if (!escaped) {
            out = QString::fromUtf8(raw);
            return true;
        }
        // Rare: let the JSON parser undo escapes.
        QByteArray quoted;
        quoted.reserve(raw.size() + 4);
        quoted.append("[\"").append(raw).append("\"]");
        const QJsonDocument doc = QJsonDocument::fromJson(quoted);
        if (!doc.isArray())
            return false;
        out = doc.array().at(0).toString();
        return true;
    }

    bool number(double &out)
    {
        skipSpace();
        const char *start = m_p;
        while (m_p != m_end && (std::isdigit(static_cast<unsigned char>(*m_p)) || *m_p == '-' || *m_p == '+' || *m_p == '.'
                                || *m_p == 'e' || *m_p == 'E'))
            ++m_p;
        if (start == m_p)
            return false;
        const auto result = std::from_chars(start, m_p, out);
        return result.ec == std::errc() && result.ptr == m_p && std::isfinite(out);
    }

    bool literal(const char *word)
    {
        skipSpace();
        const qsizetype n = qsizetype(std::strlen(word));
        if (m_end - m_p < n || std::memcmp(m_p, word, size_t(n)) != 0)
            return false;
        m_p += n;
        return true;
    }

    // Any value: scalars directly, containers through the JSON parser on their slice.
    bool value(QJsonValue &out, int depth = 0)
    {
        switch (peek()) {
        case '"': {
            QString s;
            if (!string(s))
                return false;
            out = s;
            return true;
        }
        case 't':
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
            const char *start = position();
            if (!skip(depth))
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
        default: {
            double d = 0;
            if (!number(d))
                return false;
            out = d;
            return true;
        }
        }
    }

    bool skip(int depth = 0)
    {
        if (depth > MAX_DEPTH)
            return false;
        const char c = peek();
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++m_p;
            if (consume(close))
                return true;
            do {
                if (c == '{') {
                    QByteArrayView key;
                    bool escaped = false;
                    if (!rawString(key, escaped) || !consume(':'))
                        return false;
                }
                if (!skip(depth + 1))
                    return false;
            } while (consume(','));
            return consume(close);
        }
        if (c == '"') {
            QByteArrayView raw;
            bool escaped = false;
            return rawString(raw, escaped);
        }
        QJsonValue ignored;
        return value(ignored, depth);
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

// One item object; false when it is not an object of the expected form.
bool readItem(Scanner &s, qint64 arrivalMs, std::vector<TagEntry> &out)
{
    if (!s.consume('{'))
        return false;
    TagEntry entry;
    entry.value = QJsonValue(QJsonValue::Undefined);
    entry.displayValue = QJsonValue(QJsonValue::Undefined);
    entry.activeAlarms = QJsonValue(QJsonValue::Undefined);
    QJsonValue timestamp(QJsonValue::Undefined);
    bool hasTag = false;
    if (!s.consume('}')) {
        do {
            QByteArrayView key;
            bool escaped = false;
            if (!s.rawString(key, escaped) || escaped || !s.consume(':'))
                return false;
            if (key == "tagId") {
                QJsonValue id;
                if (!s.value(id))
                    return false;
                if (id.isString())
                    entry.tagId = id.toString();
                else if (id.isDouble())
                    entry.tagId = QString::number(qint64(id.toDouble()));
                hasTag = !entry.tagId.isEmpty();
            } else if (key == "tagName") {
                QJsonValue name;
                if (!s.value(name))
                    return false;
                entry.tagName = name.toString();
            } else if (key == "value") {
                if (!s.value(entry.value))
                    return false;
            } else if (key == "displayValue") {
                if (!s.value(entry.displayValue))
                    return false;
            } else if (key == "quality") {
                QJsonValue quality;
                if (!s.value(quality))
                    return false;
                entry.quality = quality.toString();
            } else if (key == "timestamp") {
                if (!s.value(timestamp))
                    return false;
            } else if (key == "activeAlarms") {
                if (!s.value(entry.activeAlarms))
                    return false;
            } else if (!s.skip()) {
                return false;
            }
        } while (s.consume(','));
        if (!s.consume('}'))
            return false;
    }
    if (!hasTag)
        return true;  // items without a tag are skipped, as on the general path
    if (entry.quality.isEmpty())
        entry.quality = ws::quality::GOOD;
    entry.timestamp = readTimestamp(timestamp, arrivalMs);
    out.push_back(std::move(entry));
    return true;
}

} // namespace

bool TagBatchReader::readUpdate(QByteArrayView payload, qint64 arrivalMs, std::vector<TagEntry> &out)
{
    const std::size_t start = out.size();
    Scanner s(payload);
    if (!readItem(s, arrivalMs, out) || !s.atEnd()) {
        out.resize(start);
        return false;
    }
    return true;
}

bool TagBatchReader::readBatch(QByteArrayView payload, qint64 arrivalMs, std::vector<TagEntry> &out)
{
    const std::size_t start = out.size();
    auto fail = [&] {
        out.resize(start);
        return false;
    };
    Scanner s(payload);
    if (!s.consume('{'))
        return fail();
    bool sawData = false;
    if (!s.consume('}')) {
        do {
            QByteArrayView key;
            bool escaped = false;
            if (!s.rawString(key, escaped) || escaped || !s.consume(':'))
                return fail();
            if (key == "data" && !sawData) {
                sawData = true;
                if (s.peek() != '[') {
                    if (!s.skip())
                        return fail();
                    continue;
                }
                s.consume('[');
                if (!s.consume(']')) {
                    do {
                        if (s.peek() != '{') {
                            if (!s.skip())
                                return fail();
                            continue;
                        }
                        if (!readItem(s, arrivalMs, out))
                            return fail();
                    } while (s.consume(','));
                    if (!s.consume(']'))
                        return fail();
                }
            } else if (!s.skip()) {
                return fail();
            }
        } while (s.consume(','));
        if (!s.consume('}'))
            return fail();
    }
    return s.atEnd() ? true : fail();
}

} // namespace velmora::realtime
