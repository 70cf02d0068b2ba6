/*
 * Holds copies of a page's bindings and variables for lookup by tag, and passes tag changes on to
 * the registered handlers. Loading new lists keeps the handlers, whereas clearing drops them too.
 */
#include "data/manager/subscription_manager.h"

#include "core/graphics/guarded_call.h"

namespace velmora::data {

SubscriptionManager::SubscriptionManager() = default;
SubscriptionManager::~SubscriptionManager() = default;

void SubscriptionManager::init(const QList<GraphicBindingRecord> &bindings, const QList<VariableRecord> &variables)
{
    m_bindings = bindings;
    m_variableList = variables;
    m_variableIndex.clear();
    // If a tagId occurs twice, the index keeps the later position.
    for (qsizetype i = 0; i < m_variableList.size(); ++i)
        m_variableIndex.insert(m_variableList.at(i).tagId, i);
}

QList<GraphicBindingRecord> SubscriptionManager::getBindingsByTagId(const QString &tagId) const
{
    QList<GraphicBindingRecord> found;
    for (const GraphicBindingRecord &binding : m_bindings) {
        if (binding.tagId == tagId)
            found.append(binding);
    }
    return found;
}

const VariableRecord *SubscriptionManager::getVariableMeta(const QString &tagId) const
{
    // The result points into m_variableList, so it must not be kept across init or clear.
    const auto it = m_variableIndex.constFind(tagId);
    return it == m_variableIndex.cend() ? nullptr : &m_variableList.at(*it);
}

SubscriptionManager::Remover SubscriptionManager::onTagValueChanged(Handler handler)
{
    // Ids only grow, even across clear, so an old Remover cannot erase a later handler; the map's
    // key order is thereby the registration order.
    const quint64 id = m_nextHandlerId++;
    m_handlers.emplace(id, std::move(handler));
    // A Remover may outlive the manager: once m_alive has expired, the call does nothing instead
    // of using a dangling this.
    return [this, alive = std::weak_ptr<bool>(m_alive), id] {
        if (!alive.expired())
            m_handlers.erase(id);
    };
}

void SubscriptionManager::subscribeToSource(IDataSourceDriver *driver, const QStringList &tagIds)
{
    if (driver && !tagIds.isEmpty())
        driver->subscribe(tagIds);
}

void SubscriptionManager::notifyTagValueChanged(const TagChange &change)
{
    // Each call runs on a copy, because a handler that removes itself destroys the callable stored
    // in the map.
    for (auto it = m_handlers.begin(); it != m_handlers.end();) {
        // A handler may remove itself; step on before calling it.
        const Handler handler = it->second;
        ++it;
        callGuarded([&] { handler(change); }, QLatin1StringView("[DataSourceManager]"),
                    QStringLiteral("tagChangeHandler error:"));
    }
}

void SubscriptionManager::clear()
{
    m_bindings.clear();
    m_variableList.clear();
    m_variableIndex.clear();
    m_handlers.clear();
}

} // namespace velmora::data
