/*
 * Supplies what the editor tool tests stand on: readable failure output for Qt values, a page with
 * its edit state, and a canvas interaction driven by made-up pointer events. PageFixture owns the
 * model side, and ToolsFixture adds alignment and gestures on top. A test places graphics with
 * at(), performs a gesture, then reads the result through box() and entries(). Gesture points are
 * given in page units and converted to screen units just before they are sent.
 */
#pragma once

#include "core/graphics/event_bus.h"
#include "core/graphics/graphic_factory.h"
#include "core/page/base_page.h"
#include "editor/tools/interaction/canvas_interaction.h"
#include "editor/tools/snapping/smart_align_manager.h"
#include "stores/page_edit_state.h"

#include <memory>

#include <ostream>

// Google Test finds PrintTo by the namespace of its argument, so these must sit in the one Qt was
// built with, which is the global one by default.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QLatin1Char(',')).toStdString() << ']';
}
inline void PrintTo(const QPointF &p, std::ostream *os)
{
    *os << '(' << p.x() << ", " << p.y() << ')';
}
inline void PrintTo(const QRectF &r, std::ostream *os)
{
    *os << '(' << r.x() << ", " << r.y() << ' ' << r.width() << 'x' << r.height() << ')';
}
QT_END_NAMESPACE

namespace velmora::testing {

// A factory with a plain "rect" type, a bus, a page and the editor's state on it.
struct PageFixture
{
    // Declaration order matters here. Members are destroyed in reverse, so the edit state goes
    // before the page it refers to, and the page before the bus and factory it was given.
    GraphicFactory factory;
    EventBus bus;
    std::unique_ptr<BasePage> page;
    std::unique_ptr<PageEditState> edit;

    PageFixture()
    {
        GraphicTypeInfo info;
        info.type = QStringLiteral("rect");
        info.name = info.type;
        info.constructor = [](double x, double y, double w, double h) {
            return std::make_shared<BaseGraphic>(QStringLiteral("rect"), x, y, w, h);
        };
        factory.registerGraphic(info);
        replacePage();
    }

    // A fresh empty page; its edit state goes with the old one.
    void replacePage()
    {
        // Must go first: the edit state is built on the page, which the next line destroys.
        edit.reset();
        page = std::make_unique<BasePage>(&bus, factory);
        edit = std::make_unique<PageEditState>(*page);
    }

    GraphicPtr add(const QString &type, double x, double y, double w, double h, const QString &id)
    {
        // takeValue() expects success, so the type must be registered; the constructor registers
        // only "rect". The id is set before the graphic joins the page, so the page can be asked
        // for it straight away.
        GraphicPtr g = factory.createGraphic(type, x, y, w, h).takeValue();
        g->setId(id);
        page->addGraphic(g);
        return g;
    }
};

// A page with the canvas interaction over it at zoom 1, origin (0, 0), and
// helpers that feed it synthetic pointer gestures.
struct ToolsFixture : PageFixture
{
    SmartAlignManager align;
    // Built from the base class's edit state and from align, both of which are already constructed
    // at this point.
    std::unique_ptr<CanvasInteraction> interaction = std::make_unique<CanvasInteraction>(*edit, align);

    ToolsFixture() { align.setAlignDistance(8); }

    GraphicPtr at(const QString &id, double x, double y, double w = 40, double h = 40)
    {
        GraphicPtr g = add(QStringLiteral("rect"), x, y, w, h, id);
        // Forgets the step made by adding the graphic, so entries() counts only what the test does
        // afterwards.
        page->historyManager().clearHistory();
        return g;
    }

    static PointerEvent ev(QPointF p, bool shift = false, bool ctrl = false) { return {p, shift, ctrl, true}; }

    // The parameter hides the page member. Scaling alone is enough because the origin is at (0,
    // 0).
    QPointF screen(QPointF page) const { return page * interaction->zoom(); }

    // Press, move in a few steps, release; points in page units.
    void drag(QPointF from, QPointF to, bool shift = false, bool ctrl = false, int steps = 4)
    {
        // With the default of 4 steps, a drag from x 0 to 40 moves to 10, 20, 30 and 40, so the
        // last move already lies on the release point.
        interaction->press(ev(screen(from), shift, ctrl));
        for (int i = 1; i <= steps; ++i)
            interaction->move(ev(screen(from + (to - from) * i / steps), shift, ctrl));
        interaction->release(ev(screen(to), shift, ctrl));
    }
    void click(QPointF p, bool shift = false, bool ctrl = false)
    {
        interaction->press(ev(screen(p), shift, ctrl));
        interaction->release(ev(screen(p), shift, ctrl));
    }
    void doubleClick(QPointF p)
    {
        // Follows Qt's own sequence of press, release, double click and release, where the double
        // click takes the place of the second press.
        click(p);
        interaction->doubleClick(ev(screen(p)));
        interaction->release(ev(screen(p)));
    }

    // The unrotated box from position and size. The id must belong to a graphic on the page.
    QRectF box(const QString &id) const
    {
        const GraphicPtr g = page->findGraphicById(id);
        return {g->getPosition(), g->getSize()};
    }
    int entries() const { return page->historyManager().historyLength(); }
};

} // namespace velmora::testing
