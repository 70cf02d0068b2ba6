#pragma once

#include <QTabBar>

#include <functional>

namespace velmora {

class ConsoleTabs;

// The tab bar over ConsoleTabs: clicks, close buttons and the context menu.
// Every action answers where to go; `navigate` takes the console there.
class ConsoleTabBar : public QTabBar
{
    Q_OBJECT
public:
    ConsoleTabBar(ConsoleTabs &tabs, std::function<void(const QString &)> navigate, QWidget *parent = nullptr);

private:
    void sync();
    void showContextMenu(const QPoint &pos);
    void go(const QString &path);

    ConsoleTabs &m_tabs;
    std::function<void(const QString &)> m_navigate;
    bool m_syncing = false;
};

} // namespace velmora
