/*
 * Writes and reads single JSON values by wrapping them in a one-element list, since a
 * QJsonDocument holds only an object or a list at its top level.
 */
#include "data/sources/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velmora::data {

QByteArray jsonText(const QJsonValue &value)
{
    // Wrapped in a list so that scalars are written too.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the outer brackets: "[5]" has 3 bytes, so 1 byte from index 1 leaves "5".
    return wrapped.mid(1, wrapped.size() - 2);
}

std::optional<QJsonValue> parseJson(const QByteArray &text, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]", &parseError);
    // Empty text becomes "[]" and "1,2" becomes "[1,2]". Both parse without an error, so the
    // element count has to refuse them.
    if (parseError.error != QJsonParseError::NoError || document.array().size() != 1) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                  : QStringLiteral("not a single JSON value");
        return std::nullopt;
    }
    return document.array().at(0);
}

} // namespace velmora::data
