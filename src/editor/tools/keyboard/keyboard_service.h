#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QKeyEvent;
class QWidget;

namespace velmora {

enum class KeyboardContext { Global, Preview, Edit };

struct KeyModifiers
{
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;

    bool operator==(const KeyModifiers &) const = default;
    static KeyModifiers fromJSON(const QJsonObject &modifiers);
    static KeyModifiers fromQt(Qt::KeyboardModifiers modifiers);
};

// The application's one key dispatcher: an event filter on the application that
// tries the registered bindings, highest priority first, before any widget sees
// the key. A binding belongs to a scope widget and fires only while the focus is
// inside it and its window is in the binding's context (or the binding is
// global). Text fields keep their own keys: there, only combinations with Ctrl,
// Alt or Meta are dispatched, and never the six a text field edits with.
class KeyboardService : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    static KeyboardService &instance();
    // A widget with this property set to true keeps its plain keys, as lists do.
    static constexpr const char *OWN_KEYS_PROPERTY = "velmoraOwnKeys";

    // A shortcut entry: {id, key (lower-case key name), modifiers {ctrl, shift, alt, meta},
    // context "global" | "preview" | "edit", priority}. Registering an id again replaces it.
    void registerShortcut(const QJsonObject &shortcut, QWidget *scope, Handler handler);
    // Registers each shortcut with a handler in `handlers` (by shortcut id).
    void registerShortcuts(const QJsonArray &shortcuts, QWidget *scope, const QHash<QString, Handler> &handlers);
    // New key, modifiers, context or priority for the bindings of the shortcut's id.
    void updateShortcuts(const QJsonArray &shortcuts);
    void unregisterScope(const QWidget *scope);

    // The context of the window that holds `widget`; windows start "global".
    void setContext(const QWidget *widget, KeyboardContext context);
    KeyboardContext context(const QWidget *widget) const;

    KeyModifiers currentKeyState() const { return m_keyState; }

    // The lower-case key name of an event ("arrowup", "escape", "a"); empty for modifiers alone.
    static QString keyName(const QKeyEvent &event);
    static KeyboardContext contextFromName(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Binding
    {
        QString id;
        QString key;
        KeyModifiers modifiers;
        KeyboardContext context = KeyboardContext::Global;
        int priority = 0;
        quint64 order = 0;
        QPointer<QWidget> scope;
        Handler handler;
    };

    KeyboardService();
    const Binding *match(const QKeyEvent &event) const;
    void sortBindings();
    void trackModifiers(const QKeyEvent &event);

    std::vector<Binding> m_bindings;
    QHash<const QWidget *, KeyboardContext> m_windowContexts;
    KeyModifiers m_keyState;
    quint64 m_nextOrder = 0;
    bool m_installed = false;
};

} // namespace velmora
