/*
 * Lets the realtime WebSocketDriver be used through the IDataSourceDriver interface, by owning one
 * and forwarding to it.
 */
#pragma once

#include "data/sources/data_source_driver.h"

#include <memory>

namespace velmora::realtime {
class WebSocketDriver;
class WsStore;
} // namespace velmora::realtime

namespace velmora::data {

// The real-time connection's WebSocketDriver as a data source driver
// ("tag" and "websocket" sources).
class WebSocketSourceDriver final : public IDataSourceDriver
{
public:
    explicit WebSocketSourceDriver(realtime::WsStore &store);
    // Defined in the source file, because destroying the unique_ptr needs the complete
    // WebSocketDriver type and only a forward declaration is visible here.
    ~WebSocketSourceDriver() override;

    void connect(const QJsonObject &config, Settled settled) override;
    void disconnect() override;
    void subscribe(const QStringList &tagIds) override;
    void unsubscribe(const QStringList &tagIds) override;
    CallbackId onData(DataCallback callback) override;
    void offData(CallbackId id) override;
    QString getStatus() const override;
    QString lastError() const override;
    void write(const QString &tagId, const QJsonValue &value, Settled done) override;

private:
    // Created in the constructor and never replaced, so the forwarding methods use it without a
    // null check.
    std::unique_ptr<realtime::WebSocketDriver> m_driver;
};

} // namespace velmora::data
