#pragma once

#include "console/menu_tree.h"

#include <QFrame>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;

namespace velmora {

class ThemeManager;

// The console's header: brand, top-bar entries, editor and knowledge-base
// links, theme and language selectors, the user's menu.
class ConsoleTopBar : public QFrame
{
    Q_OBJECT
public:
    static constexpr int HEIGHT = 60;

    ConsoleTopBar(ThemeManager *theme, QWidget *parent = nullptr);

    void setMenu(const MenuTree &topbarEntries);
    void setUser(const QString &name);
    // A status light (e.g. the real-time connection) before the theme selector.
    void addIndicator(QWidget *indicator);
    void retranslate();

signals:
    void entryClicked(const QString &fullPath);
    void editorRequested();
    void knowledgeRequested();
    void profileRequested();
    void logoutRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildEntries();
    void fitEntries();
    void fillThemes();
    QMenu *entryMenu(const MenuItem &entry, QWidget *parent);

    ThemeManager *m_theme;
    QLabel *m_brand;
    QWidget *m_entriesBox;
    QHBoxLayout *m_entries;
    QToolButton *m_more; // entries that don't fit
    QToolButton *m_editor;
    QToolButton *m_knowledge;
    QComboBox *m_themeBox;
    QComboBox *m_languageBox;
    QLabel *m_avatar;
    QToolButton *m_user;
    QMenu *m_userMenu;
    MenuTree m_menu;
    QString m_userName;
};

} // namespace velmora
