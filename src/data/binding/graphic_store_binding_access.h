#pragma once

#include "data/binding/binding_manager.h"

#include <functional>

namespace velmora {
class GraphicStore;
}

namespace velmora::data {

// The binding manager's writes into a window's graphic store: the graphic's
// data input when it is on the current page, live values otherwise.
class GraphicStoreBindingAccess final : public BindingGraphicAccess
{
public:
    using RepaintRequest = std::function<void(const QStringList &graphicIds)>;

    explicit GraphicStoreBindingAccess(GraphicStore &store, RepaintRequest repaint = {});

    bool applyProperty(const QString &graphicId, const QString &path, const QJsonValue &value) override;
    bool applyQualityIndicator(const QString &graphicId, const QString &quality) override;
    bool deliverDataInput(const QString &graphicId, const DataInput &input) override;
    void graphicsChanged(const QStringList &graphicIds) override;

private:
    GraphicStore &m_store;
    RepaintRequest m_repaint;
};

} // namespace velmora::data
