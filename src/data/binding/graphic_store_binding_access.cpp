/*
 * Carries the binding manager's writes into a window's graphic store. Property and quality writes
 * go straight to the store, while a data input goes to the graphic itself and then, for binding
 * sources, through its value map.
 */
#include "data/binding/graphic_store_binding_access.h"

#include "stores/graphic_store.h"

namespace velmora::data {

GraphicStoreBindingAccess::GraphicStoreBindingAccess(GraphicStore &store, RepaintRequest repaint, Clock *blinkClock) :
    m_store(store),
    m_repaint(std::move(repaint))
{
    // The callbacks hold a bare `this`, which works because the presenter is owned by this object.
    // Blink phases repaint through graphicsChanged(), the same route as a batch of values.
    if (blinkClock)
        m_valueMaps = std::make_unique<ValueMapPresenter>(
            *blinkClock, [this](const QString &id) { return m_store.getGraphicById(id); },
            [this](const QStringList &ids) { graphicsChanged(ids); });
}

bool GraphicStoreBindingAccess::applyProperty(const QString &graphicId, const QString &path, const QJsonValue &value)
{
    return m_store.applyProperty(graphicId, path, value);
}

bool GraphicStoreBindingAccess::applyQualityIndicator(const QString &graphicId, const QString &quality)
{
    return m_store.applyQualityIndicator(graphicId, quality);
}

bool GraphicStoreBindingAccess::deliverDataInput(const QString &graphicId, const DataInput &input)
{
    const GraphicPtr graphic = m_store.getGraphicById(graphicId);
    if (!graphic)
        return false;
    graphic->onDataInput(input);
    static const QLatin1String kBinding("binding:");
    // The text after the prefix is the tag id, so "binding:T1" presents tag "T1". This runs after
    // onDataInput(), so the map's live values are written last.
    if (m_valueMaps && input.source.startsWith(kBinding))
        m_valueMaps->present(*graphic, input.source.mid(kBinding.size()), input.value,
                             input.quality.value_or(QStringLiteral("good")));
    return true;
}

void GraphicStoreBindingAccess::graphicsChanged(const QStringList &graphicIds)
{
    if (m_repaint)
        m_repaint(graphicIds);
}

} // namespace velmora::data
