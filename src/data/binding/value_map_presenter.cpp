/*
 * Turns a tag value into live values on a graphic by resolving the graphic's value map, and keeps
 * blinking colours changing afterwards. present() records each blinking target under the graphic's
 * id and takes a hold on the clock for it; onPhase() then recolours every recorded target until
 * stopBlinking() gives the holds back.
 */
#include "data/binding/value_map_presenter.h"

#include "core/graphics/value_map_color.h"

namespace velmora::data {

ValueMapPresenter::ValueMapPresenter(Clock &clock, Lookup lookup, Repaint repaint) :
    m_lookup(std::move(lookup)),
    m_repaint(std::move(repaint)),
    m_clock(clock, [this] { onPhase(); })
{
}

QString ValueMapPresenter::targetPath(const QString &target)
{
    static const QHash<QString, QString> paths = {
        {QStringLiteral("fill"), QStringLiteral("customProps.fill")},
        {QStringLiteral("stroke"), QStringLiteral("customProps.stroke")},
        {QStringLiteral("textColor"), QStringLiteral("customProps.textColor")},
        {QStringLiteral("text"), QStringLiteral("customProps.text")},
        {QStringLiteral("visible"), QStringLiteral("visible")},
        {QStringLiteral("opacity"), QStringLiteral("style.opacity")},
        {QStringLiteral("width"), QStringLiteral("geometry.width")},
        {QStringLiteral("height"), QStringLiteral("geometry.height")},
        {QStringLiteral("rotation"), QStringLiteral("geometry.rotation")},
    };
    return paths.value(target);
}

bool ValueMapPresenter::present(BaseGraphic &graphic, const QString &tagId, const QJsonValue &value,
                                const QString &quality)
{
    const QJsonValue map =
        graphic.config().value(QLatin1String("customProps")).toObject().value(QLatin1String("valueMap"));
    if (!map.isArray() || map.toArray().isEmpty())
        return false;
    value_map::ResolveOptions options;
    options.tagId = tagId;
    options.value = value;
    options.quality = quality;
    const value_map::Resolution resolved = value_map::resolveValueMap(map, options);
    // Earlier blinks go before new ones are added. Otherwise each new value would add another
    // entry for the same path and another hold on the clock.
    stopBlinking(graphic.id());
    if (resolved.isEmpty())
        return false;
    for (auto it = resolved.constBegin(); it != resolved.constEnd(); ++it) {
        const QString path = targetPath(it.key());
        // A target without a configuration path is skipped, and the others in the map still apply.
        if (path.isEmpty())
            continue;
        const bool colour = it.key() == QLatin1String("fill") || it.key() == QLatin1String("stroke")
                            || it.key() == QLatin1String("textColor");
        QJsonValue shown = it->value;
        if (colour)
            shown = value_map::displayColor(it->value, it->value.toString());
        // Only colour targets blink; a blink setting on "opacity", say, is ignored and the value
        // is shown steady.
        if (it->blink && colour) {
            const Blink blink{path, shown.toString(), *it->blink};
            m_clock.acquire(blink.setting);
            m_blinking[graphic.id()].push_back(blink);
            // The first colour comes from the clock's current phase, so the graphic joins in step
            // with those already blinking. The base colour stays in the entry, as each phase is
            // worked out from it and not from the colour on show.
            shown = m_clock.colorFor(blink.base, blink.setting);
        }
        graphic.setLiveValue(path, shown);
    }
    return true;
}

void ValueMapPresenter::stopBlinking(const QString &graphicId)
{
    const auto it = m_blinking.find(graphicId);
    if (it == m_blinking.end())
        return;
    // One release for each acquire made in present(), with the same setting.
    for (const Blink &b : *it)
        m_clock.release(b.setting);
    m_blinking.erase(it);
}

void ValueMapPresenter::onPhase()
{
    QStringList shown;
    QStringList gone;
    for (auto it = m_blinking.constBegin(); it != m_blinking.constEnd(); ++it) {
        const GraphicPtr graphic = m_lookup(it.key());
        if (!graphic) {
            // Ids are only collected here, because stopBlinking() erases from the hash this loop
            // is walking.
            gone << it.key();
            continue;
        }
        for (const Blink &b : *it)
            graphic->setLiveValue(b.path, m_clock.colorFor(b.base, b.setting));
        shown << it.key();
    }
    for (const QString &id : gone)
        stopBlinking(id);
    if (!shown.isEmpty() && m_repaint)
        m_repaint(shown);
}

} // namespace velmora::data
