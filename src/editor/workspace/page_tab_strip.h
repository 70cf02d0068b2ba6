#pragma once

#include <QWidget>

class QMenu;
class QScrollArea;
class QToolButton;
class QVariantAnimation;

namespace velmora {

class PageStore;
class PageTabActions;
class PageTabBar;

// The page tab row: the tab bar in a strip that scrolls sideways (arrows,
// wheel), the "+" button, and the tab context menu.
class PageTabStrip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int SCROLL_STEP = 120;
    // The context menu keeps this far from the window's right and bottom edges.
    static constexpr int MENU_RIGHT_MARGIN = 200;
    static constexpr int MENU_BOTTOM_MARGIN = 350;

    struct Arrows
    {
        bool left = false;
        bool right = false;
    };
    static Arrows overflowArrows(int scrollPosition, int visibleWidth, int fullWidth);
    static QPoint menuPosition(const QPoint &pointer, const QRect &window);

    PageTabStrip(PageStore &store, PageTabActions &actions, QWidget *parent = nullptr);

    PageTabBar *tabBar() const { return m_tabs; }
    QToolButton *leftArrow() const { return m_left; }
    QToolButton *rightArrow() const { return m_right; }
    QToolButton *addButton() const { return m_add; }

    // Scrolls by `delta` pixels, animated over `scrollAnimationMs` (0: at once).
    void scrollStrip(int delta);
    int scrollPosition() const;
    void setScrollAnimationMs(int ms) { m_animationMs = ms; }
    // Fills `menu` with the tab commands for `pageId`, in their documented order.
    void fillContextMenu(QMenu &menu, const QString &pageId);
    void retranslate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showContextMenu(const QString &pageId, const QPoint &globalPos);
    void fitTabBar();
    void updateArrows();
    void revealCurrentTab();

    PageStore &m_store;
    PageTabActions &m_actions;
    PageTabBar *m_tabs;
    QScrollArea *m_scroll;
    QToolButton *m_left;
    QToolButton *m_right;
    QToolButton *m_add;
    QVariantAnimation *m_animation;
    int m_animationMs = 200;
};

} // namespace velmora
