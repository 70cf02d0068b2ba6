#pragma once

#include <QWidget>

class QTreeWidget;

namespace velmora {

// The editor's keyboard shortcuts by category, read-only.
class ShortcutsSettingsTab : public QWidget
{
    Q_OBJECT
public:
    // Categories in the order they are listed.
    static const QStringList SHORTCUT_CATEGORIES;

    explicit ShortcutsSettingsTab(QWidget *parent = nullptr);

    QTreeWidget *table() const { return m_table; }

private:
    void fill();

    QTreeWidget *m_table;
};

} // namespace velmora
