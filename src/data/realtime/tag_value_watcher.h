#pragma once

#include <QJsonValue>
#include <QObject>
#include <QPointer>

#include <functional>

namespace velmora::realtime {

class WsStore;

// One live-value display's view of one tag (`useTagValue`): its current value,
// display text and title, holding at most one subscription reference.
class TagValueWatcher final : public QObject
{
    Q_OBJECT
public:
    struct Props
    {
        QString tagId;
        QString tagName;
        QString deviceCode;
        QString deviceName;
        int decimalPlaces = 2;
    };
    using FallbackGetter = std::function<QJsonValue(const QString &tagId)>;

    // Mounting: takes a reference when the store is connected (or when it connects).
    TagValueWatcher(WsStore &store, Props props, FallbackGetter fallback = {}, QObject *parent = nullptr);
    // Unmounting: releases the reference.
    ~TagValueWatcher() override;

    void setProps(const Props &props);
    QJsonValue currentValue() const { return m_current; }
    QString displayValue() const;
    QString bindTitle() const;
    bool holdsReference() const { return !m_heldTag.isEmpty(); }

    // For the data event bus bridge: "tagValueChanged" named this tag.
    void onTagValueChanged(const QString &tagId);

signals:
    void changed();

private:
    void recompute();
    void acquireIfConnected();
    void release();

    QPointer<WsStore> m_store;
    Props m_props;
    FallbackGetter m_fallback;
    QJsonValue m_current = QJsonValue(QJsonValue::Null);
    QString m_heldTag;
};

} // namespace velmora::realtime
