#pragma once

#include "data/binding/binding_manager.h"
#include "data/binding/value_map_presenter.h"

#include <functional>
#include <memory>

namespace velmora {
class GraphicStore;
}

namespace velmora::data {

// The binding manager's writes into a window's graphic store: the graphic's
// data input when it is on the current page, live values otherwise. With a
// clock, a graphic's value map shows the value too, blinking on that clock.
class GraphicStoreBindingAccess final : public BindingGraphicAccess
{
public:
    using RepaintRequest = std::function<void(const QStringList &graphicIds)>;

    explicit GraphicStoreBindingAccess(GraphicStore &store, RepaintRequest repaint = {}, Clock *blinkClock = nullptr);

    bool applyProperty(const QString &graphicId, const QString &path, const QJsonValue &value) override;
    bool applyQualityIndicator(const QString &graphicId, const QString &quality) override;
    bool deliverDataInput(const QString &graphicId, const DataInput &input) override;
    void graphicsChanged(const QStringList &graphicIds) override;

private:
    GraphicStore &m_store;
    RepaintRequest m_repaint;
    std::unique_ptr<ValueMapPresenter> m_valueMaps;
};

} // namespace velmora::data
