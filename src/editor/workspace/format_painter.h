#pragma once

#include "core/base/result.h"
#include "core/graphics/base_graphic.h"

#include <QJsonObject>
#include <QObject>

namespace velmora {

class BasePage;

// Copies one graphic's look onto others: switched on it picks from the
// selected graphic (or the next graphic clicked), then every graphic clicked
// takes that look, until it is switched off. Each paint is one undoable edit.
class FormatPainter : public QObject
{
    Q_OBJECT
public:
    enum class Mode { Idle, Pick, Paint };

    Mode mode() const { return m_mode; }
    bool isActive() const { return m_mode != Mode::Idle; }
    // Picks from `selected` at once when there is one.
    void activate(const BaseGraphic *selected);
    void deactivate();
    // A click while active: picks, or paints onto `graphic`; a click on nothing switches off.
    Status click(BasePage &page, const GraphicPtr &graphic);
    // The changes a paint makes to `target`: the picked style, and the custom
    // properties (all of them for the picked type, else only those it has).
    QJsonObject changesFor(const BaseGraphic &target) const;

signals:
    void modeChanged(Mode mode);

private:
    void pick(const BaseGraphic &source);
    void setMode(Mode mode);

    Mode m_mode = Mode::Idle;
    QJsonObject m_style;
    QJsonObject m_customProps;
    QString m_sourceType;
};

} // namespace velmora
