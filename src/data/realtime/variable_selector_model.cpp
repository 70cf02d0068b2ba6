/*
 * Loads a project's tags grouped by device and keeps them subscribed in the store until close().
 * open() first closes the previous session, then requests the list; the answer fills m_groups and
 * m_held and subscribes the tags. Live values are not kept here: liveText() reads them from the
 * store on demand.
 */
#include "data/realtime/variable_selector_model.h"

#include "core/base/js_number.h"
#include "data/realtime/ws_store.h"

#include <cmath>

namespace velmora::realtime {

VariableSelectorModel::VariableSelectorModel(WsStore &store, DeviceTagSource &source, QObject *parent) :
    QObject(parent),
    m_store(&store),
    m_source(source)
{
    connect(&store, &WsStore::tagValuesChanged, this, &VariableSelectorModel::valuesChanged);
}

VariableSelectorModel::~VariableSelectorModel()
{
    close();
}

void VariableSelectorModel::open(const QString &projectId)
{
    close();
    // A store already connected for this project keeps its connection.
    if (m_store && (!m_store->isConnected() || m_store->subscribedProjectId() != projectId))
        m_store->connect(projectId);
    // Loading state and generation are set before the request, so an answer delivered during the
    // call is handled correctly too.
    m_loading = true;
    m_error.clear();
    const quint64 generation = ++m_generation;
    listDeviceTags(m_source, projectId,
                   [self = QPointer<VariableSelectorModel>(this),
                    generation](const Result<QList<DeviceTagGroup>> &groups) {
                       // The pointer is tested first because the model may be destroyed before the
                       // answer arrives; a differing generation means it was closed or reopened
                       // meanwhile.
                       if (!self || generation != self->m_generation)
                           return;
                       self->m_loading = false;
                       if (!groups) {
                           self->m_error = groups.error();
                           emit self->groupsChanged();
                           return;
                       }
                       self->m_groups = groups.value();
                       QStringList ids;
                       for (const DeviceTagGroup &group : std::as_const(self->m_groups)) {
                           for (const DeviceTagRef &tag : group.tags)
                               ids.append(tag.tagId);
                       }
                       // The exact list is kept, repeats included, so close() releases as many
                       // references as were taken here.
                       self->m_held = ids;
                       if (self->m_store)
                           self->m_store->subscribeTags(ids);
                       emit self->groupsChanged();
                   });
}

void VariableSelectorModel::close()
{
    // Advancing the generation makes an answer still on its way be ignored, so it can't subscribe
    // tags after closing.
    ++m_generation;
    if (m_store && !m_held.isEmpty())
        m_store->unsubscribeTags(m_held);
    m_held.clear();
    m_groups.clear();
    m_loading = false;
}

QString VariableSelectorModel::liveText(const QString &tagId) const
{
    const QJsonValue value = m_store ? m_store->getTagValue(tagId) : QJsonValue(QJsonValue::Null);
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("\u2014");
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // A finite number such as 21.5 shows as "21.50"; numeric texts are not reformatted.
    if (value.isDouble() && std::isfinite(value.toDouble()))
        return js::toFixed(value.toDouble(), 2);
    return value.toString();
}

} // namespace velmora::realtime
