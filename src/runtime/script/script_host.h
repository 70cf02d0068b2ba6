#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>

#include "core/base/result.h"

// What the script runtime needs from the rest of the client. The real event
// bus and HTTP client are wired in by the application; tests use fakes.
namespace velmora {

class ScriptEventBus
{
public:
    virtual ~ScriptEventBus() = default;
    // Subscribes `handler` to the event; the returned function unsubscribes.
    virtual std::function<void()> subscribe(const QString &eventFullName,
                                            std::function<void(const QVariant &data)> handler) = 0;
};

struct FetchRequest
{
    QUrl url;
    QString method = QStringLiteral("GET");
    QVariantMap headers;
    QByteArray body;
};

struct FetchResponse
{
    int status = 0;
    QString contentType;
    QByteArray body;
};

class ScriptFetchTransport
{
public:
    virtual ~ScriptFetchTransport() = default;
    virtual void send(const FetchRequest &request, std::function<void(Result<FetchResponse>)> done) = 0;
};

} // namespace velmora
