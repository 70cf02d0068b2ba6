#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>

namespace velmora::data {

struct DataHttpRequest
{
    QUrl url; // absolute, or a path on the configured server
    QByteArray method = "GET";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutMs = 30000;
};

struct DataHttpReply
{
    bool reached = false; // an HTTP reply arrived; else `error` says why not
    int status = 0;
    QString statusText;
    QByteArray body;
    QString error;

    bool success() const { return reached && status >= 200 && status < 300; }
};

// The HTTP requests of data sources and driver scripts. Time-outs are the
// caller's (on its clock); the client answers every request exactly once.
class DataHttpClient
{
public:
    virtual ~DataHttpClient() = default;
    virtual void send(const DataHttpRequest &request, std::function<void(const DataHttpReply &)> done) = 0;
};

} // namespace velmora::data
