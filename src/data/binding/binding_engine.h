#pragma once

#include "core/graphics/base_graphic.h"
#include "core/graphics/event_bus.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <vector>

namespace velmora::data {

// Graphic-to-graphic bindings of one page: a custom property of one graphic
// follows a custom property of another (the list in its `bindings` custom
// property), re-evaluated whenever the source graphic is updated. Results are
// live values of the target: they never become page edits.
class BindingEngine
{
public:
    using Lookup = std::function<GraphicPtr(const QString &graphicId)>;
    using Changed = std::function<void(const QString &graphicId)>;

    BindingEngine(EventBus &bus, Lookup lookup, Changed changed = {});
    ~BindingEngine();
    BindingEngine(const BindingEngine &) = delete;
    BindingEngine &operator=(const BindingEngine &) = delete;

    // Runs each binding once and then on every "graphic_updated" of its source.
    void attach(const GraphicPtr &graphic);
    void detach(const QString &graphicId);
    void detachAll();

    // "multiply100", "divide100", "negate", "toString", "toNumber", "uppercase",
    // "lowercase"; another name, or a null result, gives the value unchanged.
    static QJsonValue transform(const QString &name, const QJsonValue &value);
    // {field, operator, value} against the source's custom properties; an unknown operator is met.
    static bool conditionMet(const QJsonObject &condition, const QJsonObject &sourceProps);

private:
    void run(const QString &ownerId, const QJsonObject &binding);

    EventBus &m_bus;
    Lookup m_lookup;
    Changed m_changed;
    QHash<QString, std::vector<EventHandle>> m_listeners; // by attached graphic
};

} // namespace velmora::data
