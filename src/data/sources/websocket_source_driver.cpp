/*
 * Passes every data source call on to a realtime WebSocketDriver that it owns. Status, errors,
 * subscriptions and callbacks all live in that inner driver, so this class has no state of its own
 * to keep in step.
 */
#include "data/sources/websocket_source_driver.h"

#include "data/realtime/websocket_driver.h"

namespace velmora::data {

WebSocketSourceDriver::WebSocketSourceDriver(realtime::WsStore &store) :
    m_driver(std::make_unique<realtime::WebSocketDriver>(store))
{
}

WebSocketSourceDriver::~WebSocketSourceDriver() = default;

void WebSocketSourceDriver::connect(const QJsonObject &config, Settled settled)
{
    m_driver->connect(config, std::move(settled));
}

void WebSocketSourceDriver::disconnect()
{
    m_driver->disconnect();
}

void WebSocketSourceDriver::subscribe(const QStringList &tagIds)
{
    m_driver->subscribe(tagIds);
}

void WebSocketSourceDriver::unsubscribe(const QStringList &tagIds)
{
    m_driver->unsubscribe(tagIds);
}

// The id comes from the inner driver, so it is valid only for offData on this same object.
IDataSourceDriver::CallbackId WebSocketSourceDriver::onData(DataCallback callback)
{
    return m_driver->onData(std::move(callback));
}

void WebSocketSourceDriver::offData(CallbackId id)
{
    m_driver->offData(id);
}

QString WebSocketSourceDriver::getStatus() const
{
    return m_driver->getStatus();
}

QString WebSocketSourceDriver::lastError() const
{
    // The inner driver names its error accessor differently; the rest of the calls keep their
    // names.
    return m_driver->error();
}

void WebSocketSourceDriver::write(const QString &tagId, const QJsonValue &value, Settled done)
{
    m_driver->write(tagId, value, std::move(done));
}

} // namespace velmora::data
