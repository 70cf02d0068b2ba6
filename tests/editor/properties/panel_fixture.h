/*
 * Sets up a live page, its edit state and a property panel on a virtual clock, with helpers that
 * send key and mouse events straight to a widget. The events are delivered synchronously, so their
 * handlers have run when a helper returns, while delayed work waits until a test advances the
 * clock. A test adds graphics, selects them through the edit state, finds widgets by object name
 * and reads the result back from the page.
 */
#pragma once

#include "page/mixed_page.h"

#include "core/base/virtual_clock.h"
#include "core/graphics/config_template_manager.h"
#include "core/graphics/event_bus.h"
#include "core/graphics/graphic_factory.h"
#include "core/page/base_page.h"
#include "editor/properties/property_panel.h"
#include "stores/page_edit_state.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <memory>
#include <ostream>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to live in the namespace of
// QString, which a Qt build may configure.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace velmora::testing {

// Sends what a keyboard would: a press and a release per character.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // Qt's codes for letters are those of the capitals, so "x" is sent as Key_X with the text
        // "x", and "7" as Key_0 + 7.
        const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : c.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// The events carry no text, which suits shortcuts and keys such as Return; typeText is for
// characters.
inline void pressKey(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// Replaces the whole text of a field as a user would: select all, then type.
inline void retype(QWidget *widget, const QString &text)
{
    pressKey(widget, Qt::Key_A, Qt::ControlModifier);
    typeText(widget, text);
}

inline void click(QWidget *widget)
{
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The button state describes the moment after the event, so a release of the left button
    // reports no button held.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// A page with plain "rect" (a shape) and "label" graphics, a rect schema with a fill colour, and the
// property panel following the page's selection in virtual time.
struct PanelFixture
{
    // Members are destroyed in reverse order: the panel goes first, while the edit state, page,
    // templates and clock it was given still exist. Keep this order, since a closing panel still
    // writes waiting edits to the page.
    VirtualClock clock;
    GraphicFactory factory;
    ConfigTemplateManager templates;
    EventBus bus;
    std::unique_ptr<BasePage> page;
    std::unique_ptr<PageEditState> edit;
    std::unique_ptr<PropertyPanel> panel;

    PanelFixture()
    {
        registerPlainTypes(factory);
        PanelSchema shape;
        PanelField fill;
        fill.name = QStringLiteral("fillColor");
        fill.label = QStringLiteral("Fill");
        fill.type = field_types::COLOR;
        fill.defaultValue = QStringLiteral("#cccccc");
        shape.fields.push_back(fill);
        templates.registerPluginSchema(QStringLiteral("rect"), shape);
        page = std::make_unique<BasePage>(&bus, factory);
        edit = std::make_unique<PageEditState>(*page);
        panel = std::make_unique<PropertyPanel>(clock, templates);
        panel->resize(360, 900);
        // Children of a hidden window report isVisible as false, so tests of visibility need the
        // panel shown.
        panel->show();
        panel->setEditState(edit.get());
    }

    GraphicPtr add(const QString &type, const QString &id, const QJsonObject &style = {})
    {
        // The start values 10, 20, 100 and 50 are the ones tests expect after an undo.
        GraphicPtr g = factory.createGraphic(type, 10, 20, 100, 50).takeValue();
        g->setId(id);
        if (!style.isEmpty())
            g->update({{QStringLiteral("style"), style}});
        page->addGraphic(g, true, false);
        return g;
    }

    template<typename T>
    T *field(const QString &name) const
    {
        // Searches the whole tree below the panel and gives null when no child has both this name
        // and this type.
        return panel->findChild<T *>(name);
    }

    int historyLength() const { return page->historyManager().historyLength(); }
    QJsonValue stored(const QString &id, const QString &path) const
    {
        // The graphic must be on the page, as the result of the lookup is used unchecked. The path
        // is relative to its config.
        return page->findGraphicById(id)->getProperty(QStringLiteral("config.") + path);
    }
};

} // namespace velmora::testing
