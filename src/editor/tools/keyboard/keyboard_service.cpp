/*
 * Sends key events from the whole application to registered handlers. The first registration
 * installs the event filter; after that, a key event at the focus widget is turned into a key name
 * and modifiers, tested against the keys the focused field keeps, and compared with the bindings
 * in sorted order. ShortcutOverride and KeyPress take the same path through match, but only
 * KeyPress runs the handler. Registering and updating both sort the list again, because match
 * takes the first binding that fits.
 */
#include "editor/tools/keyboard/keyboard_service.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace velmora {
namespace {

enum class FocusKind { Plain, List, Text };

// Walks from the focus widget up to its window, because the focus may sit on an inner part of a
// field. A read-only text edit does not count as text, so the walk goes on to its parents and ends
// at Plain if none of them claims the keys.
FocusKind focusKind(const QWidget *focus)
{
    for (const QWidget *w = focus; w; w = w->parentWidget()) {
        // inherits compares class names at run time, so the QScintilla editor is recognised
        // without including its header.
        if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
            || w->inherits("QsciScintillaBase"))
            return FocusKind::Text;
        if (const auto *edit = qobject_cast<const QTextEdit *>(w); edit && !edit->isReadOnly())
            return FocusKind::Text;
        if (const auto *edit = qobject_cast<const QPlainTextEdit *>(w); edit && !edit->isReadOnly())
            return FocusKind::Text;
        // A combo box that cannot be edited still uses plain keys to move through its entries, so
        // it counts as a list.
        if (const auto *combo = qobject_cast<const QComboBox *>(w))
            return combo->isEditable() ? FocusKind::Text : FocusKind::List;
        if (qobject_cast<const QAbstractItemView *>(w) || w->property(KeyboardService::OWN_KEYS_PROPERTY).toBool())
            return FocusKind::List;
        if (w->isWindow())
            break;
    }
    return FocusKind::Plain;
}

bool isFunctionKey(const QString &key)
{
    // Matches the names keyName builds, such as "f5" and "f12". The letter "f" alone fails the
    // length test and stays a typing key.
    return key.size() >= 2 && key.size() <= 3 && key.startsWith(QLatin1Char('f')) && key.at(1).isDigit();
}

// Keys a field edits or navigates with stay the field's.
bool belongsToField(FocusKind kind, const QString &key, const KeyModifiers &m)
{
    if (kind == FocusKind::Plain)
        return false;
    // Shift is left out on purpose of this test: Shift+A is still typing and belongs to the field,
    // while Shift+F5 can still reach a binding.
    const bool commandHeld = m.ctrl || m.alt || m.meta;
    if (!commandHeld)
        return !isFunctionKey(key);
    static const QStringList textCommands{QStringLiteral("c"), QStringLiteral("x"), QStringLiteral("v"),
                                          QStringLiteral("a"), QStringLiteral("z"), QStringLiteral("y")};
    // Shift is not tested here either, so Ctrl+Shift+Z stays with a text field just as Ctrl+Z
    // does. A list keeps none of these, so Ctrl+A in a list can reach a binding.
    return kind == FocusKind::Text && (m.ctrl || m.meta) && textCommands.contains(key);
}

} // namespace

KeyModifiers KeyModifiers::fromJSON(const QJsonObject &m)
{
    return {m.value(u"ctrl").toBool(), m.value(u"shift").toBool(), m.value(u"alt").toBool(), m.value(u"meta").toBool()};
}

KeyModifiers KeyModifiers::fromQt(Qt::KeyboardModifiers m)
{
    // On macOS Qt by default reports the Command key as ControlModifier, so ctrl stands for
    // Command there.
    return {m.testFlag(Qt::ControlModifier), m.testFlag(Qt::ShiftModifier), m.testFlag(Qt::AltModifier),
            m.testFlag(Qt::MetaModifier)};
}

KeyboardService::KeyboardService() = default;

KeyboardService &KeyboardService::instance()
{
    static KeyboardService service;
    return service;
}

KeyboardContext KeyboardService::contextFromName(const QString &name)
{
    if (name == QLatin1String("edit"))
        return KeyboardContext::Edit;
    if (name == QLatin1String("preview"))
        return KeyboardContext::Preview;
    // A missing or unknown name also ends here, and a Global binding matches in every window
    // context.
    return KeyboardContext::Global;
}

void KeyboardService::registerShortcut(const QJsonObject &shortcut, QWidget *scope, Handler handler)
{
    // Without an application object there is nothing to filter yet. m_installed then stays false
    // and the next registration tries again.
    if (!m_installed && qApp) {
        qApp->installEventFilter(this);
        m_installed = true;
    }
    const QString id = shortcut.value(u"id").toString();
    // The same id may be bound in several scopes; only the pair of id and scope is replaced.
    // Bindings whose scope widget has been destroyed are dropped on the way. A replaced binding
    // gets a new order number, so it moves behind others of equal priority.
    std::erase_if(m_bindings, [&](const Binding &b) { return (b.id == id && b.scope == scope) || !b.scope; });
    m_bindings.push_back({id, shortcut.value(u"key").toString().toLower(),
                          KeyModifiers::fromJSON(shortcut.value(u"modifiers").toObject()),
                          contextFromName(shortcut.value(u"context").toString()), shortcut.value(u"priority").toInt(),
                          m_nextOrder++, scope, std::move(handler)});
    sortBindings();
}

void KeyboardService::registerShortcuts(const QJsonArray &shortcuts, QWidget *scope,
                                        const QHash<QString, Handler> &handlers)
{
    for (const QJsonValue &value : shortcuts) {
        const QJsonObject shortcut = value.toObject();
        // Entries without a handler in the map are skipped silently.
        if (const auto it = handlers.constFind(shortcut.value(u"id").toString()); it != handlers.constEnd())
            registerShortcut(shortcut, scope, *it);
    }
}

void KeyboardService::updateShortcuts(const QJsonArray &shortcuts)
{
    for (const QJsonValue &value : shortcuts) {
        const QJsonObject shortcut = value.toObject();
        const QString id = shortcut.value(u"id").toString();
        for (Binding &b : m_bindings) {
            if (b.id != id)
                continue;
            // All four fields are overwritten in every scope that uses the id, while handler,
            // scope and order stay. An entry must therefore be complete: a missing priority
            // becomes 0 and a missing context becomes Global. An empty key switches the binding
            // off, since match gives up on empty names.
            b.key = shortcut.value(u"key").toString().toLower();
            b.modifiers = KeyModifiers::fromJSON(shortcut.value(u"modifiers").toObject());
            b.context = contextFromName(shortcut.value(u"context").toString());
            b.priority = shortcut.value(u"priority").toInt();
        }
    }
    sortBindings();
}

void KeyboardService::unregisterScope(const QWidget *scope)
{
    std::erase_if(m_bindings, [&](const Binding &b) { return b.scope == scope || !b.scope; });
}

void KeyboardService::setContext(const QWidget *widget, KeyboardContext context)
{
    const QWidget *window = widget->window();
    // Connects once per window, when its first context is stored. Removing the entry on
    // destruction keeps a later window at the same address from inheriting the context; the
    // pointer serves only as a hash key there.
    if (!m_windowContexts.contains(window))
        connect(window, &QObject::destroyed, this, [this, window] { m_windowContexts.remove(window); });
    m_windowContexts.insert(window, context);
}

KeyboardContext KeyboardService::context(const QWidget *widget) const
{
    return widget ? m_windowContexts.value(widget->window(), KeyboardContext::Global) : KeyboardContext::Global;
}

void KeyboardService::sortBindings()
{
    // Priorities 10, 0 and 10 registered in that order end up as first, third, second.
    std::stable_sort(m_bindings.begin(), m_bindings.end(), [](const Binding &a, const Binding &b) {
        return a.priority != b.priority ? a.priority > b.priority : a.order < b.order;
    });
}

// The returned pointer refers into m_bindings, so it is valid only until a binding is added,
// removed or sorted.
const KeyboardService::Binding *KeyboardService::match(const QKeyEvent &event) const
{
    const QString key = keyName(event);
    if (key.isEmpty())
        return nullptr;
    const KeyModifiers modifiers = KeyModifiers::fromQt(event.modifiers());
    QWidget *focus = QApplication::focusWidget();
    if (!focus || belongsToField(focusKind(focus), key, modifiers))
        return nullptr;
    const KeyboardContext current = context(focus);
    for (const Binding &b : m_bindings) {
        // Modifiers must be equal, not merely included: Ctrl+Shift+S does not fire a binding for
        // Ctrl+S.
        if (b.key != key || !(b.modifiers == modifiers) || !b.scope)
            continue;
        if (b.context != KeyboardContext::Global && b.context != current)
            continue;
        // isAncestorOf is true only within one window, so focus in a separate dialog does not fire
        // the bindings of the widget that owns it.
        if (b.scope == focus || b.scope->isAncestorOf(focus))
            return &b;
    }
    return nullptr;
}

void KeyboardService::trackModifiers(const QKeyEvent &event)
{
    // For a modifier's own press or release, the flags in the event may not yet include the change
    // on some platforms. The switch below therefore sets that one flag from the event type.
    m_keyState = KeyModifiers::fromQt(event.modifiers());
    const bool down = event.type() == QEvent::KeyPress;
    switch (event.key()) {
    case Qt::Key_Control:
        m_keyState.ctrl = down;
        break;
    case Qt::Key_Shift:
        m_keyState.shift = down;
        break;
    case Qt::Key_Alt:
        m_keyState.alt = down;
        break;
    case Qt::Key_Meta:
        m_keyState.meta = down;
        break;
    default:
        break;
    }
}

bool KeyboardService::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ApplicationStateChange:
        // Modifiers released while another program had the focus were never seen.
        m_keyState = KeyModifiers::fromQt(QGuiApplication::queryKeyboardModifiers());
        return false;
    case QEvent::KeyRelease:
        // Qt also delivers key events to window objects that are not widgets; those are ignored.
        // Releases count at any widget, not just at the focus.
        if (watched->isWidgetType())
            trackModifiers(static_cast<QKeyEvent &>(*event));
        return false;
    // Accepting a ShortcutOverride makes Qt send the key on as a normal KeyPress instead of
    // triggering a menu or action shortcut, so the handler gets its turn.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        // Key events reach the window first and then each widget on the way up: act once, at the focus.
        if (watched != QApplication::focusWidget())
            return false;
        auto &key = static_cast<QKeyEvent &>(*event);
        if (event->type() == QEvent::KeyPress)
            trackModifiers(key);
        const Binding *binding = match(key);
        if (!binding)
            return false;
        event->accept();
        if (event->type() == QEvent::KeyPress) {
            const Handler handler = binding->handler; // the handler may re-register
            handler();
        }
        // Stops the event here, so neither the focus widget nor its parents act on a key that was
        // dispatched.
        return true;
    }
    default:
        return false;
    }
}

QString KeyboardService::keyName(const QKeyEvent &event)
{
    const int key = event.key();
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_unknown:
        return {};
    case Qt::Key_Up:
        return QStringLiteral("arrowup");
    case Qt::Key_Down:
        return QStringLiteral("arrowdown");
    case Qt::Key_Left:
        return QStringLiteral("arrowleft");
    case Qt::Key_Right:
        return QStringLiteral("arrowright");
    case Qt::Key_Escape:
        return QStringLiteral("escape");
    case Qt::Key_Delete:
        return QStringLiteral("delete");
    case Qt::Key_Backspace:
        return QStringLiteral("backspace");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("enter");
    case Qt::Key_Space:
        return QStringLiteral("space");
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab. With one name for both, such a binding is written as "tab"
    // with shift.
    case Qt::Key_Backtab:
        return QStringLiteral("tab");
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QStringLiteral("f%1").arg(key - Qt::Key_F1 + 1);
    // Letters by key, not text: Ctrl+A types no "a" and Shift+A types an "A".
    return QKeySequence(key).toString(QKeySequence::PortableText).toLower();
}

} // namespace velmora
