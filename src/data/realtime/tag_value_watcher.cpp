/*
 * Follows one tag in the store and emits changed() when its value differs from the last one seen.
 * Store signals and property changes lead to recompute(), which asks the store first and the
 * fallback second. The subscription is tracked apart from the properties in m_heldTag, which is
 * empty while no reference is held.
 */
#include "data/realtime/tag_value_watcher.h"

#include "protocol/tag_value.h"
#include "data/realtime/ws_store.h"

namespace velmora::realtime {

TagValueWatcher::TagValueWatcher(WsStore &store, Props props, FallbackGetter fallback, QObject *parent) :
    QObject(parent),
    m_store(&store),
    m_props(std::move(props)),
    m_fallback(std::move(fallback))
{
    connect(&store, &WsStore::tagValuesChanged, this, &TagValueWatcher::recompute);
    connect(&store, &WsStore::connectionStatusChanged, this, &TagValueWatcher::acquireIfConnected);
    acquireIfConnected();
    // A changed() emitted here has no listener yet, so an owner reads the first value through
    // currentValue().
    recompute();
}

TagValueWatcher::~TagValueWatcher()
{
    release();
}

void TagValueWatcher::setProps(const Props &props)
{
    const bool tagChanged = props.tagId != m_props.tagId;
    m_props = props;
    if (tagChanged) {
        // release() goes by m_heldTag, so the old tag is given up although m_props already names
        // the new one.
        release();
        acquireIfConnected();
    }
    recompute();
}

void TagValueWatcher::acquireIfConnected()
{
    // A tag still held ends the call, so a reconnect doesn't take a second reference.
    if (!m_store || !m_heldTag.isEmpty() || m_props.tagId.isEmpty() || !m_store->isConnected())
        return;
    m_heldTag = m_props.tagId;
    m_store->subscribeTags({m_heldTag});
}

void TagValueWatcher::release()
{
    if (m_store && !m_heldTag.isEmpty())
        m_store->unsubscribeTags({m_heldTag});
    m_heldTag.clear();
}

void TagValueWatcher::onTagValueChanged(const QString &tagId)
{
    if (tagId == m_props.tagId)
        recompute();
}

void TagValueWatcher::recompute()
{
    QJsonValue value(QJsonValue::Null);
    if (!m_props.tagId.isEmpty()) {
        if (m_store)
            value = m_store->getTagValue(m_props.tagId);
        if ((value.isNull() || value.isUndefined()) && m_fallback)
            value = m_fallback(m_props.tagId);
        // Undefined becomes null, so the comparison below doesn't report a change between two
        // forms of no value.
        if (value.isUndefined())
            value = QJsonValue(QJsonValue::Null);
    }
    if (value == m_current)
        return;
    m_current = value;
    emit changed();
}

QString TagValueWatcher::displayValue() const
{
    return formatValue(m_current, m_props.decimalPlaces);
}

QString TagValueWatcher::bindTitle() const
{
    if (m_props.tagId.isEmpty())
        return {};
    const QString device = !m_props.deviceName.isEmpty() ? m_props.deviceName : m_props.deviceCode;
    const QString tag = !m_props.tagName.isEmpty() ? m_props.tagName : m_props.tagId;
    return device + QStringLiteral(" \u00b7 ") + tag;
}

} // namespace velmora::realtime
