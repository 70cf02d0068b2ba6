#pragma once

#include "api/rest/api_catalogue.h"
#include "api/rest/catalogue_operations.h"

#include <QJsonArray>
#include <QObject>

#include <functional>

namespace velmora {

class ApiClient;

// One settled console request, in the terms the views need.
struct RestReply
{
    bool ok = false;
    QJsonValue body;    // the whole reply (JSON replies)
    QByteArray raw;     // the bytes of binary replies (archives)
    QString message;    // failure: the server's message, else the request's
    QString code;       // failure: the server's error code ("CONFIRMATION_REQUIRED", ...)
    QJsonArray details; // failure: the server's per-field details
    bool handled = false; // the HTTP client already showed this failure
    bool offline = false; // the server was not reached

    // The envelope's `data`, else the body.
    QJsonValue data() const;
    // The server asks to repeat the request with confirm=true; `message` and `details` say what goes with it.
    bool needsConfirmation() const { return !ok && code == QLatin1String("CONFIRMATION_REQUIRED"); }
    // The message followed by one line per detail.
    QString messageWithDetails() const;
};

// The console stores' one door to the server: catalogue operations answered
// asynchronously. The program sends them through the window's HTTP client;
// tests record them and answer by hand.
class RestGateway
{
public:
    using Done = std::function<void(const RestReply &)>;
    virtual ~RestGateway() = default;
    // `done` is skipped once `context` is gone.
    virtual void call(OperationId operation, const OperationArgs &args, QObject *context, Done done) = 0;
};

class ApiRestGateway : public RestGateway
{
public:
    explicit ApiRestGateway(ApiClient &client) : m_client(client) {}
    void call(OperationId operation, const OperationArgs &args, QObject *context, Done done) override;

private:
    ApiClient &m_client;
};

namespace rest {
// Members of a paged or plain list reply: `data` as a list, or the first list member of an object.
QJsonArray listOf(const QJsonValue &body);
// A value that may arrive as number or text, as text.
QString text(const QJsonValue &value);
// Optional query entry: empty values are not sent.
void addQuery(OperationArgs &args, const QString &name, const QString &value);
} // namespace rest

} // namespace velmora
