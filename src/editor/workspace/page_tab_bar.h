#pragma once

#include <QTabBar>

namespace velmora {

class PageStore;

// Tabs of the open pages with icon, name and dirty marker; follows the page
// store. It changes nothing itself: clicks, closes, drags and the context
// menu become requests so the owner can ask first.
class PageTabBar : public QTabBar
{
    Q_OBJECT
public:
    explicit PageTabBar(PageStore &store, QWidget *parent = nullptr);
    QString pageIdAt(int index) const;
    int indexOfPage(const QString &pageId) const;
    void refresh();

signals:
    // A press on another tab; the owner switches (or not) before the press goes on.
    void switchRequested(const QString &pageId);
    void closeRequested(const QString &pageId);
    void contextMenuRequested(const QString &pageId, const QPoint &globalPos);
    // A tab dragged onto another: the dragged page takes the target's place.
    void reorderRequested(const QString &draggedId, const QString &targetId);
    // The tabs' texts or number changed (the strip resizes).
    void refreshed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    PageStore &m_store;
    bool m_refreshing = false;
};

} // namespace velmora
