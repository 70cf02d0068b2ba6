#pragma once

#include <QTabBar>

namespace velmora {

class PageStore;

// Tabs of the open pages, with a dirty marker; follows the page store.
// Tabs are movable and close through closeRequested so the owner can ask first.
class PageTabBar : public QTabBar
{
    Q_OBJECT
public:
    explicit PageTabBar(PageStore &store, QWidget *parent = nullptr);
    QString pageIdAt(int index) const;
    int indexOfPage(const QString &pageId) const;
    void refresh();

signals:
    void closeRequested(const QString &pageId);
    void contextMenuRequested(const QString &pageId, const QPoint &globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    PageStore &m_store;
    bool m_refreshing = false;
};

} // namespace velmora
