/*
 * Splits a buffered multipart/form-data body into its parts and looks them up by name. parse takes
 * the boundary from the Content-Type header, fetches the whole body through request.content() and
 * walks from boundary to boundary until the closing one; the results live in memory as separate
 * FormPart values. part and field then answer from that list.
 */
#include "scada-server/core/http/multipart_form.h"

namespace velmora::server {

namespace {
// Value of `key` in a header like: form-data; name="file"; filename="a.png"
QString headerParameter(const QByteArray &header, const QByteArray &key)
{
    for (QByteArray item : header.split(';')) {
        item = item.trimmed();
        const int eq = item.indexOf('=');
        if (eq <= 0 || item.left(eq).trimmed().toLower() != key)
            continue;
        QByteArray value = item.mid(eq + 1).trimmed();
        // The length check keeps a lone quote from counting as both the opening and the closing
        // one.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return QString::fromUtf8(value);
    }
    return {};
}
} // namespace

bool isMultipartRequest(const HttpRequest &request)
{
    return request.header("content-type").trimmed().toLower().startsWith("multipart/form-data");
}

Result<MultipartForm> MultipartForm::parse(const HttpRequest &request)
{
    using R = Result<MultipartForm>;
    if (!isMultipartRequest(request))
        return R::failure(QStringLiteral("Expected a multipart/form-data body"));
    const QByteArray boundaryValue = headerParameter(request.header("content-type"), "boundary").toUtf8();
    if (boundaryValue.isEmpty() || boundaryValue.size() > 200)
        return R::failure(QStringLiteral("Multipart body without a valid boundary"));
    const QByteArray boundary = "--" + boundaryValue;
    const Result<QByteArray> content = request.content();
    if (!content)
        return R::failure(content.error());
    const QByteArray &body = content.value();

    MultipartForm form;
    qsizetype at = body.indexOf(boundary);
    if (at < 0)
        return R::failure(QStringLiteral("Multipart boundary not found"));
    // Each round starts with at on the dashes of a boundary. After it, "--" ends the form and a
    // line break opens another part; anything else is an error.
    while (true) {
        at += boundary.size();
        if (body.mid(at, 2) == "--")
            return form;
        if (body.mid(at, 2) != "\r\n")
            return R::failure(QStringLiteral("Malformed multipart body"));
        at += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
        if (headEnd < 0)
            return R::failure(QStringLiteral("Malformed multipart part headers"));
        FormPart part;
        for (const QByteArray &line : body.mid(at, headEnd - at).split('\n')) {
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = headerParameter(value, "name");
                part.fileName = headerParameter(value, "filename");
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        const qsizetype dataStart = headEnd + 4;
        // The line break before a boundary belongs to the boundary, not to the data, so an empty
        // part has next equal to dataStart.
        const qsizetype next = body.indexOf(QByteArray("\r\n" + boundary), dataStart);
        if (next < 0)
            return R::failure(QStringLiteral("Multipart body is truncated"));
        part.data = body.mid(dataStart, next - dataStart);
        // Checked before the append, so 256 parts pass and the 257th fails the whole form.
        if (form.m_parts.size() >= MAX_PARTS)
            return R::failure(QStringLiteral("Too many multipart parts"));
        form.m_parts.append(std::move(part));
        // Skips just the line break, leaving at on the next boundary for the top of the loop.
        at = next + 2;
    }
}

const FormPart *MultipartForm::part(const QString &name) const
{
    // With repeated names the first part wins; the others are reachable through parts(). The
    // pointer points into this form and must not outlive it.
    for (const FormPart &p : m_parts) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

QString MultipartForm::field(const QString &name) const
{
    const FormPart *p = part(name);
    return p ? QString::fromUtf8(p->data) : QString();
}

} // namespace velmora::server
