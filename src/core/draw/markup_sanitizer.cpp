/*
 * Filters SVG and HTML text by two different routes. SVG is read token by token as XML and written
 * out again without the refused elements and attributes, and a failure is returned when it cannot
 * be read to its end. HTML need not be well formed, so it is edited with regular expressions and
 * always gives a string. Both routes put URL attributes to the same test, isSafeUrl(), which works
 * from a short list of accepted forms.
 */
#include "core/draw/markup_sanitizer.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace velmora {
namespace {

// The ":href" suffix covers xlink:href as well as the same attribute under another namespace
// prefix.
bool isUrlAttribute(const QString &name)
{
    const QString n = name.toLower();
    return n == QLatin1String("href") || n.endsWith(QLatin1String(":href")) || n == QLatin1String("src")
           || n == QLatin1String("action") || n == QLatin1String("formaction") || n == QLatin1String("background");
}

bool isDroppedElement(const QString &name)
{
    const QString n = name.toLower();
    return n == QLatin1String("script") || n == QLatin1String("foreignobject") || n == QLatin1String("iframe")
           || n == QLatin1String("object") || n == QLatin1String("embed");
}

// url(...) inside style text may carry script or remote addresses too.
bool styleIsSafe(const QString &value)
{
    // Captures the address after an optional quote: url('#g') gives "#g", which passes, while
    // url(pic.png) fails and costs the element its whole style attribute.
    static const QRegularExpression urlRe(QStringLiteral(R"~(url\s*\(\s*['"]?([^'")]*))~"),
                                          QRegularExpression::CaseInsensitiveOption);
    auto it = urlRe.globalMatch(value);
    while (it.hasNext())
        if (!MarkupSanitizer::isSafeUrl(it.next().captured(1)))
            return false;
    return !value.contains(QLatin1String("expression("), Qt::CaseInsensitive);
}

} // namespace

bool MarkupSanitizer::isSafeUrl(const QString &url)
{
    // Spaces and control characters are dropped and case is folded before the prefix test, so "
    // DATA:image/png" is judged as "data:image/png". Relative paths and network addresses match no
    // accepted form and are refused.
    QString u;
    for (QChar c : url)
        if (!c.isSpace() && c.unicode() >= 0x20)
            u += c.toLower();
    return u.isEmpty() || u.startsWith(QLatin1Char('#')) || u.startsWith(QLatin1String("data:image/"));
}

Result<QString> MarkupSanitizer::sanitizeSvg(const QString &markup)
{
    if (markup.size() > MAX_MARKUP_CHARS)
        return Result<QString>::failure(QStringLiteral("SVG markup is too large"));
    QXmlStreamReader reader(markup);
    QString out;
    QXmlStreamWriter writer(&out);
    int depth = 0;
    int skipping = 0; // depth inside a dropped element
    while (!reader.atEnd()) {
        reader.readNext();
        // Stops before the content that could refer to entities declared in the document type.
        if (reader.tokenType() == QXmlStreamReader::DTD)
            return Result<QString>::failure(QStringLiteral("SVG markup with a document type is not accepted"));
        if (reader.isStartElement()) {
            if (++depth > MAX_DEPTH)
                return Result<QString>::failure(QStringLiteral("SVG markup is nested too deeply"));
            if (skipping || isDroppedElement(reader.name().toString())) {
                // Counts open elements from the dropped one inwards: for <script><g/></script> it
                // goes 1, 2, 1, 0, and copying resumes at 0.
                ++skipping;
                continue;
            }
            // Names are written as they came, prefixes included, so the output
            // reads exactly like the input minus what was removed.
            writer.writeStartElement(reader.qualifiedName().toString());
            // The reader reports namespace declarations apart from the attributes; without copying
            // them, prefixed names in the output would be undeclared.
            for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations()) {
                const QString prefix = ns.prefix().toString();
                writer.writeAttribute(prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix,
                                      ns.namespaceUri().toString());
            }
            for (const QXmlStreamAttribute &a : reader.attributes()) {
                const QString name = a.qualifiedName().toString();
                const QString value = a.value().toString();
                if (name.startsWith(QLatin1String("on"), Qt::CaseInsensitive))
                    continue;
                if (isUrlAttribute(name) && !isSafeUrl(value))
                    continue;
                if (name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0 && !styleIsSafe(value))
                    continue;
                writer.writeAttribute(name, value);
            }
        } else if (reader.isEndElement()) {
            --depth;
            if (skipping) {
                --skipping;
                continue;
            }
            writer.writeEndElement();
        } else if (skipping) {
            continue;
        } else if (reader.isCharacters()) {
            // The reader has already decoded the text, so the writer must escape it again.
            // Comments and processing instructions reach no branch and are left out.
            writer.writeCharacters(reader.text().toString());
        }
    }
    // The loop also ends on a parse error, so the partial output must be discarded here.
    if (reader.hasError())
        return Result<QString>::failure(QStringLiteral("SVG markup is not well formed: ") + reader.errorString());
    writer.writeEndDocument();
    return out;
}

QString MarkupSanitizer::sanitizeHtml(const QString &markupIn)
{
    QString markup = markupIn.left(MAX_MARKUP_CHARS);
    static const QRegularExpression scriptRe(
        QStringLiteral(R"~(<\s*(script|iframe|object|embed|style)\b[^>]*>.*?<\s*/\s*\1\s*>)~"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression openTagRe(QStringLiteral(
                                                  R"~(<\s*/?\s*(script|iframe|object|embed|link|meta|base)\b[^>]*>)~"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression eventAttrRe(QStringLiteral(R"~(\s+on[a-z]+\s*=\s*("[^"]*"|'[^']*'|[^\s>]+))~"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression urlAttrRe(
        QStringLiteral(
            R"~(\s+(href|src|action|formaction|background|xlink:href)\s*=\s*("([^"]*)"|'([^']*)'|([^\s>]+)))~"),
        QRegularExpression::CaseInsensitiveOption);
    // Paired elements go first, together with their content. Removing single tags first would
    // leave the script text behind as visible text.
    markup.remove(scriptRe);
    markup.remove(openTagRe);
    markup.remove(eventAttrRe);
    QString out;
    qsizetype last = 0;
    auto it = urlAttrRe.globalMatch(markup);
    while (it.hasNext()) {
        const auto m = it.next();
        // Just one of the three groups (double-quoted, single-quoted, bare) takes part in a match,
        // so joining them gives the value.
        const QString url = m.captured(3) + m.captured(4) + m.captured(5);
        out += markup.mid(last, m.capturedStart() - last);
        if (isSafeUrl(url))
            out += m.captured(0);
        last = m.capturedEnd();
    }
    out += markup.mid(last);
    return out;
}

} // namespace velmora
