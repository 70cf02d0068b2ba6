#pragma once

#include "data/realtime/device_tag_catalog.h"

#include <QObject>
#include <QPointer>

namespace velmora::realtime {

class WsStore;

// The variable selector's data: a project's tags by device with their live
// values, subscribed while the selector is open.
class VariableSelectorModel final : public QObject
{
    Q_OBJECT
public:
    VariableSelectorModel(WsStore &store, DeviceTagSource &source, QObject *parent = nullptr);
    ~VariableSelectorModel() override;

    void open(const QString &projectId);
    void close();

    bool isLoading() const { return m_loading; }
    QString error() const { return m_error; }
    const QList<DeviceTagGroup> &groups() const { return m_groups; }
    // "—" without a value, "true"/"false", two decimals for numbers, else the text.
    QString liveText(const QString &tagId) const;

signals:
    // The device and tag lists changed (loaded, failed, cleared).
    void groupsChanged();
    // Only the live values changed; lists built from the groups stay as they are.
    void valuesChanged();

private:
    QPointer<WsStore> m_store;
    DeviceTagSource &m_source;
    QList<DeviceTagGroup> m_groups;
    QStringList m_held;
    bool m_loading = false;
    QString m_error;
    quint64 m_generation = 0; // a late answer for an earlier opening is ignored
};

} // namespace velmora::realtime
