/*
 * Defines the value type for failures, its fixed codes and one subclass per code. The subclasses
 * exist to fill in the code and message consistently; all but ScriptError add no data of their
 * own. ErrorRecord stores a plain GraphicError by value, so whatever must survive recording has to
 * sit in the base fields, which is where code, message, details and time are kept.
 */
#pragma once

#include <QJsonValue>
#include <QString>

namespace velmora {

// A structured failure: a fixed code, a message and optional details. Carried
// as a value (never thrown) and recorded through ErrorService.
class GraphicError
{
public:
    // Details default to undefined, not null, so that toString can tell "none given" from an
    // explicit null.
    GraphicError(QString code, QString message, QJsonValue details = QJsonValue::Undefined);
    virtual ~GraphicError() = default;

    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const QJsonValue &details() const { return m_details; }
    // Milliseconds since the Unix epoch, read from the graphic clock when the error was
    // constructed.
    qint64 timestamp() const { return m_timestamp; }
    // Empty until setStack is called; no constructor fills it, and toString leaves it out.
    const QString &stack() const { return m_stack; }
    void setStack(QString stack) { m_stack = std::move(stack); }

    // "[CODE] message", plus ", details: <json>" when details are present.
    QString toString() const;

private:
    QString m_code;
    QString m_message;
    QJsonValue m_details;
    qint64 m_timestamp = 0;
    QString m_stack;
};

namespace error_codes {
// Inline variables, so the source files that include this header share one object per code. The
// text equals the name, and it appears in toString as "[INVALID_TYPE] ...".
inline const QString INVALID_TYPE = QStringLiteral("INVALID_TYPE");
inline const QString NOT_FOUND = QStringLiteral("NOT_FOUND");
inline const QString INVALID_ARGUMENT = QStringLiteral("INVALID_ARGUMENT");
inline const QString OPERATION_FAILED = QStringLiteral("OPERATION_FAILED");
inline const QString PERMISSION_DENIED = QStringLiteral("PERMISSION_DENIED");
inline const QString RENDERER_ERROR = QStringLiteral("RENDERER_ERROR");
inline const QString PLUGIN_ERROR = QStringLiteral("PLUGIN_ERROR");
inline const QString STATE_ERROR = QStringLiteral("STATE_ERROR");
inline const QString STORAGE_ERROR = QStringLiteral("STORAGE_ERROR");
inline const QString SCRIPT_ERROR = QStringLiteral("SCRIPT_ERROR");
inline const QString EXPORT_ERROR = QStringLiteral("EXPORT_ERROR");
inline const QString IMPORT_ERROR = QStringLiteral("IMPORT_ERROR");
inline const QString SERIALIZATION_ERROR = QStringLiteral("SERIALIZATION_ERROR");
inline const QString VALIDATION_ERROR = QStringLiteral("VALIDATION_ERROR");
} // namespace error_codes

// The caller passes only the offending thing: "foo" becomes the message "Invalid type: foo".
class InvalidTypeError : public GraphicError
{
public:
    explicit InvalidTypeError(const QString &what, QJsonValue details = QJsonValue::Undefined);
};

// The message is put together from both arguments, so `resource` should be a noun that reads well
// before "not found with id:".
class NotFoundError : public GraphicError
{
public:
    NotFoundError(const QString &resource, const QString &id, QJsonValue details = QJsonValue::Undefined);
};

class InvalidArgumentError : public GraphicError
{
public:
    explicit InvalidArgumentError(QString message, QJsonValue details = QJsonValue::Undefined);
};

class OperationFailedError : public GraphicError
{
public:
    explicit OperationFailedError(QString message, QJsonValue details = QJsonValue::Undefined);
};

class PermissionDeniedError : public GraphicError
{
public:
    explicit PermissionDeniedError(QString message, QJsonValue details = QJsonValue::Undefined);
};

class RendererError : public GraphicError
{
public:
    explicit RendererError(QString message, QJsonValue details = QJsonValue::Undefined);
};

// The plug-in id is kept only inside the message, as "Plugin error [<id>]: <message>"; a caller
// that needs it separately must put it in the details.
class PluginError : public GraphicError
{
public:
    PluginError(const QString &pluginId, const QString &message, QJsonValue details = QJsonValue::Undefined);
};

class StateError : public GraphicError
{
public:
    explicit StateError(QString message, QJsonValue details = QJsonValue::Undefined);
};

class StorageError : public GraphicError
{
public:
    explicit StorageError(QString message, QJsonValue details = QJsonValue::Undefined);
};

// The one subclass with fields of its own. Copying it into a GraphicError cuts those fields off,
// while the same values in the details stay readable from the copy.
class ScriptError : public GraphicError
{
public:
    // Line and column are 1-based; 0 means unknown. They also go into the details.
    ScriptError(const QString &message, QString scriptId = {}, int line = 0, int column = 0);
    const QString &scriptId() const { return m_scriptId; }
    int line() const { return m_line; }
    int column() const { return m_column; }

private:
    // Holds the id as given, so empty means unknown; the details then have no scriptId key.
    QString m_scriptId;
    int m_line = 0;
    int m_column = 0;
};

class ExportError : public GraphicError
{
public:
    explicit ExportError(QString message, QJsonValue details = QJsonValue::Undefined);
};

class ImportError : public GraphicError
{
public:
    explicit ImportError(QString message, QJsonValue details = QJsonValue::Undefined);
};

class SerializationError : public GraphicError
{
public:
    explicit SerializationError(QString message, QJsonValue details = QJsonValue::Undefined);
};

class ValidationError : public GraphicError
{
public:
    explicit ValidationError(QString message, QJsonValue details = QJsonValue::Undefined);
};

} // namespace velmora
