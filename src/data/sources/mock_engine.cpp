/*
 * Emits simulated tag changes from a timer that each tick arms again for the next one. start()
 * picks the tick method from the configured mode and leaves the engine stopped when the mode is
 * unknown or its settings are unusable. The ticks read m_config afresh, so configure() during a
 * run changes ids, intervals and payloads from the next tick, while the mode and the generator
 * stay as start() chose them.
 */
#include "data/sources/mock_engine.h"

namespace velmora::data {

MockEngine::MockEngine(DataEventBus &bus, Clock &clock) : m_bus(bus), m_clock(clock), m_timer(clock) {}

MockEngine::~MockEngine() = default;

void MockEngine::configure(const QJsonObject &config)
{
    m_config = config;
}

void MockEngine::start()
{
    if (m_running || m_config.isEmpty())
        return;
    const QString mode = m_config.value(QLatin1String("mode")).toString();
    if (mode == QLatin1String("deviceTag")) {
        const QJsonObject mock = m_config.value(QLatin1String("deviceTagMock")).toObject();
        m_generator = makeValueGenerator(mock.value(QLatin1String("generatorType")).toString(), m_clock);
        if (!m_generator)
            return;
        m_generator->reset();
        m_running = true;
        m_timer.start(qint64(mock.value(QLatin1String("updateInterval")).toDouble(1000)), [this] { tickDevice(); });
    } else if (mode == QLatin1String("websocket")) {
        const double interval =
            m_config.value(QLatin1String("wsMock")).toObject().value(QLatin1String("sendInterval")).toDouble();
        // A missing sendInterval reads as 0 and refuses the start, whereas device mode falls back
        // to 1000 ms.
        if (interval <= 0)
            return;
        m_running = true;
        m_timer.start(qint64(interval), [this] { tickWebSocket(); });
    }
}

void MockEngine::stop()
{
    m_timer.stop();
    m_running = false;
}

void MockEngine::tickDevice()
{
    const QJsonObject mock = m_config.value(QLatin1String("deviceTagMock")).toObject();
    const QString tagId = mock.value(QLatin1String("tagId")).toString();
    // Each value is generated from the one before it, with minValue as the seed for a tag that has
    // none. stop() keeps m_lastValues, so a later start goes on from the last value.
    const QJsonValue current = m_lastValues.contains(tagId)
                                   ? m_lastValues.value(tagId)
                                   : QJsonValue(mock.value(QLatin1String("minValue")).toDouble(0));
    const double value = m_generator->next(current, mock.value(QLatin1String("generatorParams")).toObject());
    m_lastValues.insert(tagId, value);
    // Armed before the emit, so that a listener calling stop() during the emit also cancels the
    // next tick.
    m_timer.start(qint64(mock.value(QLatin1String("updateInterval")).toDouble(1000)), [this] { tickDevice(); });
    m_bus.emitTagChange(
        TagChange{tagId, value, QJsonValue::Undefined, quality::GOOD, QStringLiteral("mock-device"), m_clock.nowMs()});
}

void MockEngine::tickWebSocket()
{
    const QJsonObject ws = m_config.value(QLatin1String("wsMock")).toObject();
    m_timer.start(qint64(ws.value(QLatin1String("sendInterval")).toDouble()), [this] { tickWebSocket(); });
    const QJsonValue payload = ws.value(QLatin1String("payloadTemplate"));
    m_bus.emitTagChange(TagChange{QStringLiteral("ws-data"),
                                  payload.isUndefined() ? QJsonValue(QJsonObject()) : payload, QJsonValue::Undefined,
                                  quality::GOOD, QStringLiteral("mock-ws"), m_clock.nowMs()});
}

} // namespace velmora::data
