/*
 * Carries one graphic's style and custom properties to others through three modes: Idle, Pick and
 * Paint. activate() or a click in Pick ends in pick(), which stores a snapshot of the source;
 * clicks in Paint turn that snapshot into a change set that the page applies. deactivate() drops
 * the snapshot and returns to Idle.
 */
#include "editor/workspace/format_painter.h"

#include "core/page/base_page.h"

namespace velmora {

namespace {

// Shape, not look: a polyline's points stay its own.
const QStringList kShapeProperties{QStringLiteral("points")};

} // namespace

void FormatPainter::activate(const BaseGraphic *selected)
{
    if (selected)
        pick(*selected);
    else
        setMode(Mode::Pick);
}

void FormatPainter::deactivate()
{
    m_style = {};
    m_customProps = {};
    m_sourceType.clear();
    setMode(Mode::Idle);
}

Status FormatPainter::click(BasePage &page, const GraphicPtr &graphic)
{
    if (!graphic) {
        deactivate();
        return {};
    }
    switch (m_mode) {
    case Mode::Idle:
        return {};
    case Mode::Pick:
        pick(*graphic);
        return {};
    case Mode::Paint:
        break;
    }
    if (graphic->config().value(QLatin1String("locked")).toBool())
        return {}; // a locked graphic keeps its look as it keeps its place
    const QJsonObject changes = changesFor(*graphic);
    // An empty change set skips the page, so a paint with nothing to copy makes no edit.
    return changes.isEmpty() ? Status() : page.updateGraphic(graphic->id(), changes);
}

QJsonObject FormatPainter::changesFor(const BaseGraphic &target) const
{
    QJsonObject changes;
    if (!m_style.isEmpty())
        changes.insert(QStringLiteral("style"), m_style);
    const QJsonObject own = target.config().value(QLatin1String("customProps")).toObject();
    QJsonObject props;
    for (auto it = m_customProps.constBegin(); it != m_customProps.constEnd(); ++it) {
        if (kShapeProperties.contains(it.key()))
            continue;
        // With color and width picked, a target of another type holding only width gets width; one
        // of the picked type gets both.
        if (target.type() == m_sourceType || own.contains(it.key()))
            props.insert(it.key(), it.value());
    }
    if (!props.isEmpty())
        changes.insert(QStringLiteral("properties"), props);
    return changes;
}

void FormatPainter::pick(const BaseGraphic &source)
{
    m_style = source.config().value(QLatin1String("style")).toObject();
    m_customProps = source.config().value(QLatin1String("customProps")).toObject();
    m_sourceType = source.type();
    setMode(Mode::Paint);
}

void FormatPainter::setMode(Mode mode)
{
    // Picking again while in Paint replaces the snapshot but emits nothing, as the mode is
    // unchanged.
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit modeChanged(mode);
}

} // namespace velmora
