/*
 * Builds error values and turns them into one line of text. Each derived constructor only picks
 * its fixed code, and some add a message prefix, before handing everything to the base, which also
 * stamps the time. Details travel as a JSON value in which "undefined" means there are none, and
 * the text form relies on that distinction.
 */
#include "core/graphics/graphic_error.h"

#include "core/graphics/graphic_clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmora {

// The time is taken here, at construction, so an error recorded later still carries the moment it
// was made, and a test's clock override applies to it.
GraphicError::GraphicError(QString code, QString message, QJsonValue details) :
    m_code(std::move(code)),
    m_message(std::move(message)),
    m_details(std::move(details)),
    m_timestamp(graphic_clock::nowMs())
{
}

static QString detailsText(const QJsonValue &details)
{
    if (details.isObject())
        return QString::fromUtf8(QJsonDocument(details.toObject()).toJson(QJsonDocument::Compact));
    if (details.isArray())
        return QString::fromUtf8(QJsonDocument(details.toArray()).toJson(QJsonDocument::Compact));
    // A scalar: wrap it so QJsonDocument writes it, then cut the wrapper off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{details}).toJson(QJsonDocument::Compact);
    // Drops the brackets: 5 is written as "[5]", 3 bytes, and mid(1, 1) leaves "5". A string keeps
    // its JSON quotes.
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

QString GraphicError::toString() const
{
    QString text = QLatin1Char('[') + m_code + QLatin1String("] ") + m_message;
    // Only undefined counts as absent; a JSON null is present and prints as ", details: null".
    if (!m_details.isUndefined())
        text += QLatin1String(", details: ") + detailsText(m_details);
    return text;
}

InvalidTypeError::InvalidTypeError(const QString &what, QJsonValue details) :
    GraphicError(error_codes::INVALID_TYPE, QLatin1String("Invalid type: ") + what, std::move(details))
{
}

// For example, resource "Layer" and id "a1" give "Layer not found with id: a1".
NotFoundError::NotFoundError(const QString &resource, const QString &id, QJsonValue details) :
    GraphicError(error_codes::NOT_FOUND, resource + QLatin1String(" not found with id: ") + id, std::move(details))
{
}

InvalidArgumentError::InvalidArgumentError(QString message, QJsonValue details) :
    GraphicError(error_codes::INVALID_ARGUMENT, std::move(message), std::move(details))
{
}

OperationFailedError::OperationFailedError(QString message, QJsonValue details) :
    GraphicError(error_codes::OPERATION_FAILED, std::move(message), std::move(details))
{
}

PermissionDeniedError::PermissionDeniedError(QString message, QJsonValue details) :
    GraphicError(error_codes::PERMISSION_DENIED, std::move(message), std::move(details))
{
}

RendererError::RendererError(QString message, QJsonValue details) :
    GraphicError(error_codes::RENDERER_ERROR, std::move(message), std::move(details))
{
}

PluginError::PluginError(const QString &pluginId, const QString &message, QJsonValue details) :
    GraphicError(error_codes::PLUGIN_ERROR, QLatin1String("Plugin error [") + pluginId + QLatin1String("]: ") + message,
                 std::move(details))
{
}

StateError::StateError(QString message, QJsonValue details) :
    GraphicError(error_codes::STATE_ERROR, std::move(message), std::move(details))
{
}

StorageError::StorageError(QString message, QJsonValue details) :
    GraphicError(error_codes::STORAGE_ERROR, std::move(message), std::move(details))
{
}

static QJsonValue scriptDetails(const QString &scriptId, int line, int column)
{
    QJsonObject details;
    if (!scriptId.isEmpty())
        details.insert(QStringLiteral("scriptId"), scriptId);
    if (line > 0)
        details.insert(QStringLiteral("line"), line);
    if (column > 0)
        details.insert(QStringLiteral("column"), column);
    // An empty object would count as present and print as "{}", so undefined is returned when
    // nothing is known.
    return details.isEmpty() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(details);
}

// The base is initialised before the members, so scriptDetails reads scriptId before it is moved
// into m_scriptId. Reordering that move ahead would lose the id from the details.
ScriptError::ScriptError(const QString &message, QString scriptId, int line, int column) :
    GraphicError(error_codes::SCRIPT_ERROR, QLatin1String("Script execution failed: ") + message,
                 scriptDetails(scriptId, line, column)),
    m_scriptId(std::move(scriptId)),
    m_line(line),
    m_column(column)
{
}

ExportError::ExportError(QString message, QJsonValue details) :
    GraphicError(error_codes::EXPORT_ERROR, std::move(message), std::move(details))
{
}

ImportError::ImportError(QString message, QJsonValue details) :
    GraphicError(error_codes::IMPORT_ERROR, std::move(message), std::move(details))
{
}

SerializationError::SerializationError(QString message, QJsonValue details) :
    GraphicError(error_codes::SERIALIZATION_ERROR, std::move(message), std::move(details))
{
}

ValidationError::ValidationError(QString message, QJsonValue details) :
    GraphicError(error_codes::VALIDATION_ERROR, std::move(message), std::move(details))
{
}

} // namespace velmora
