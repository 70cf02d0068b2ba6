#pragma once

#include "core/graphics/base_graphic.h"
#include "core/graphics/blink_clock.h"
#include "core/graphics/value_map.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>

namespace velmora::data {

// Shows a tag value through a bound graphic's value map (`customProps.valueMap`):
// each resolved target becomes a live value of the graphic, and blinking bands
// alternate on the window's one blink clock, all repainted together per phase.
class ValueMapPresenter
{
public:
    using Lookup = std::function<GraphicPtr(const QString &graphicId)>;
    using Repaint = std::function<void(const QStringList &graphicIds)>;

    ValueMapPresenter(Clock &clock, Lookup lookup, Repaint repaint);

    // False when the graphic has no value map for this tag.
    bool present(BaseGraphic &graphic, const QString &tagId, const QJsonValue &value, const QString &quality);
    bool blinking(const QString &graphicId) const { return m_blinking.contains(graphicId); }

    // Where a target is shown: a configuration path, empty for "custom".
    static QString targetPath(const QString &target);

private:
    struct Blink
    {
        QString path;
        QString base;
        value_map::BlinkSetting setting;
    };
    void stopBlinking(const QString &graphicId);
    void onPhase();

    Lookup m_lookup;
    Repaint m_repaint;
    BlinkClock m_clock;
    QHash<QString, std::vector<Blink>> m_blinking;
};

} // namespace velmora::data
