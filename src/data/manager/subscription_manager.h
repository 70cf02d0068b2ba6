#pragma once

#include "data/manager/page_data_source_group.h"
#include "data/sources/data_event_bus.h"
#include "data/sources/data_source_driver.h"

#include <QHash>

#include <map>

namespace velmora::data {

// The running page's graphic bindings and variables, and the handlers that
// follow every tag change.
class SubscriptionManager
{
public:
    using Handler = std::function<void(const TagChange &)>;
    using Remover = std::function<void()>;

    SubscriptionManager();
    ~SubscriptionManager();

    void init(const QList<GraphicBindingRecord> &bindings, const QList<VariableRecord> &variables);
    const QList<GraphicBindingRecord> &getBindings() const { return m_bindings; }
    QList<GraphicBindingRecord> getBindingsByTagId(const QString &tagId) const;
    const VariableRecord *getVariableMeta(const QString &tagId) const;
    const QList<VariableRecord> &variables() const { return m_variableList; }
    Remover onTagValueChanged(Handler handler);
    void subscribeToSource(IDataSourceDriver *driver, const QStringList &tagIds);
    // Every handler in registration order; a failing one is logged and skipped.
    void notifyTagValueChanged(const TagChange &change);
    void clear();

private:
    QList<GraphicBindingRecord> m_bindings;
    QList<VariableRecord> m_variableList;
    QHash<QString, qsizetype> m_variableIndex;
    std::map<quint64, Handler> m_handlers;
    quint64 m_nextHandlerId = 1;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velmora::data
