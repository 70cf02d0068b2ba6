#pragma once

#include <QHash>
#include <QToolBar>

#include <functional>
#include <vector>

namespace velmora {

// The editor's tool buttons in four groups: preview and export | view |
// alignment | history. A button is enabled only once a handler is attached.
class EditorToolbar : public QToolBar
{
    Q_OBJECT
public:
    struct Button
    {
        const char *id;       // the button's picture name
        const char *titleKey; // "editorTools." message
        const char *glyph;
    };
    static const std::vector<std::vector<Button>> &groups();

    explicit EditorToolbar(QWidget *parent = nullptr);

    void setHandler(const QString &id, std::function<void()> handler);
    // A button that shows a state (snap): checkable, checked while the state is on.
    void setChecked(const QString &id, bool checked);
    QAction *action(const QString &id) const { return m_actions.value(id); }
    // Button ids in display order.
    QStringList buttonIds() const;
    void retranslate();

private:
    QHash<QString, QAction *> m_actions;
    QHash<QString, std::function<void()>> m_handlers;
};

} // namespace velmora
