/*
 * Puts the tab bar in a scroll area without scroll bars and links it to the page actions. Requests
 * from the bar go straight to the actions, except the context menu, which is built here for each
 * opening. Arrow clicks and the wheel meet in scrollStrip(), whose animation drives the hidden
 * horizontal scroll bar. Changes of that bar's value or range, of the tabs or of the widget's size
 * lead to updateArrows().
 */
#include "editor/workspace/page_tab_strip.h"

#include "editor/workspace/page_tab_actions.h"
#include "editor/workspace/page_tab_bar.h"
#include "stores/page_store.h"
#include "core/i18n/message_catalog.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>

namespace velmora {

namespace {

QToolButton *stripButton(QWidget *parent, const QString &objectName, const QString &text)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setText(text);
    return button;
}

} // namespace

// The right arrow allows one pixel of slack. With 400 of 600 pixels visible it shows at position 0
// (400 < 599) and is gone from position 199 on (599 < 599 fails).
PageTabStrip::Arrows PageTabStrip::overflowArrows(int scrollPosition, int visibleWidth, int fullWidth)
{
    return {scrollPosition > 0, scrollPosition + visibleWidth < fullWidth - 1};
}

// The margins stand in for the menu's size, which is not measured. In a window from 0 to 999 a
// pointer at x 900 gives 799. The outer max wins in a window smaller than the margin, so the menu
// starts at the left or top edge instead of outside it.
QPoint PageTabStrip::menuPosition(const QPoint &pointer, const QRect &window)
{
    return {std::max(window.left(), std::min(pointer.x(), window.right() - MENU_RIGHT_MARGIN)),
            std::max(window.top(), std::min(pointer.y(), window.bottom() - MENU_BOTTOM_MARGIN))};
}

PageTabStrip::PageTabStrip(PageStore &store, PageTabActions &actions, QWidget *parent) :
    QWidget(parent),
    m_store(store),
    m_actions(actions)
{
    setObjectName(QStringLiteral("pageTabStrip"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_left = stripButton(this, QStringLiteral("tabsScrollLeft"), QStringLiteral("‹"));
    m_right = stripButton(this, QStringLiteral("tabsScrollRight"), QStringLiteral("›"));
    m_add = stripButton(this, QStringLiteral("addPageButton"), QStringLiteral("+"));
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar must keep its full width for there to be anything to scroll; fitTabBar() sizes it by
    // hand.
    m_scroll->setWidgetResizable(false);
    m_tabs = new PageTabBar(store, m_scroll);
    m_scroll->setWidget(m_tabs);
    // Wheel events arrive at the bar first, and QTabBar's own handling could switch tabs, so
    // eventFilter() takes them.
    m_tabs->installEventFilter(this);
    row->addWidget(m_left);
    row->addWidget(m_scroll, 1);
    row->addWidget(m_right);
    row->addWidget(m_add);

    m_animation = new QVariantAnimation(this);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_scroll->horizontalScrollBar()->setValue(value.toInt()); });
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, &PageTabStrip::updateArrows);
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &PageTabStrip::updateArrows);
    connect(m_left, &QToolButton::clicked, this, [this] { scrollStrip(-SCROLL_STEP); });
    connect(m_right, &QToolButton::clicked, this, [this] { scrollStrip(SCROLL_STEP); });
    connect(m_add, &QToolButton::clicked, &m_actions, &PageTabActions::addPageFromTemplate);
    connect(m_tabs, &PageTabBar::switchRequested, &m_actions, &PageTabActions::switchTo);
    connect(m_tabs, &PageTabBar::closeRequested, &m_actions, &PageTabActions::closeTab);
    connect(m_tabs, &PageTabBar::reorderRequested, &m_actions, &PageTabActions::reorder);
    connect(m_tabs, &PageTabBar::contextMenuRequested, this, &PageTabStrip::showContextMenu);
    connect(m_tabs, &PageTabBar::refreshed, this, &PageTabStrip::fitTabBar);
    // The bar connected its refresh() to this signal in its constructor above. Qt calls slots in
    // connection order, so the tabs are up to date before the current one is measured.
    connect(&store, &PageStore::currentPageChanged, this, &PageTabStrip::revealCurrentTab);
    connect(&MessageCatalog::instance(), &MessageCatalog::localeChanged, this, &PageTabStrip::retranslate);
    // The bar's first refresh() ran before its refreshed signal was connected, so the first fit is
    // made here.
    fitTabBar();
    retranslate();
}

int PageTabStrip::scrollPosition() const
{
    return m_scroll->horizontalScrollBar()->value();
}

void PageTabStrip::scrollStrip(int delta)
{
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    // A step during a running animation counts from that animation's goal, so quick clicks add up:
    // at 60 on the way to 120, another step of 120 aims at 240. This has to be read before stop().
    const int from = m_animation->state() == QAbstractAnimation::Running ? m_animation->endValue().toInt()
                                                                         : bar->value();
    const int target = std::clamp(from + delta, bar->minimum(), bar->maximum());
    m_animation->stop();
    if (m_animationMs <= 0) {
        bar->setValue(target);
        return;
    }
    m_animation->setDuration(m_animationMs);
    // Starting from the actual position, not the old goal, keeps the strip from jumping when it is
    // retargeted.
    m_animation->setStartValue(bar->value());
    m_animation->setEndValue(target);
    m_animation->start();
}

// The resize comes first because updateArrows() compares the bar's width with the viewport. The
// fixed height leaves the strip exactly as tall as the tabs.
void PageTabStrip::fitTabBar()
{
    m_tabs->resize(m_tabs->sizeHint());
    m_scroll->setFixedHeight(m_tabs->sizeHint().height());
    updateArrows();
}

void PageTabStrip::updateArrows()
{
    const Arrows arrows = overflowArrows(scrollPosition(), m_scroll->viewport()->width(), m_tabs->width());
    // Showing or hiding an arrow changes the room left for the scroll area; the range change that
    // follows can bring control back here.
    m_left->setVisible(arrows.left);
    m_right->setVisible(arrows.right);
}

void PageTabStrip::revealCurrentTab()
{
    const int index = m_tabs->indexOfPage(m_store.currentPageId());
    if (index < 0)
        return;
    const QRect rect = m_tabs->tabRect(index);
    // The margin around the tab's centre takes in the whole tab plus 8 pixels on either side: a
    // tab 100 wide gives 58.
    m_scroll->ensureVisible(rect.center().x(), rect.center().y(), rect.width() / 2 + 8, 0);
}

void PageTabStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateArrows();
}

bool PageTabStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tabs && event->type() == QEvent::Wheel) {
        // Sideways by the horizontal delta, else by the vertical one.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        // Devices without pixel deltas report only the angle. A usual wheel notch upwards is 120,
        // which becomes a step of -120, to the left.
        const QPoint delta = wheel->pixelDelta().isNull() ? wheel->angleDelta() : wheel->pixelDelta();
        scrollStrip(-(delta.x() != 0 ? delta.x() : delta.y()));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PageTabStrip::fillContextMenu(QMenu &menu, const QString &pageId)
{
    // One id serves as message key suffix and object name, so renaming it also changes the text
    // lookup. m_actions is the connection's context, which drops the command if the actions object
    // is destroyed.
    const auto add = [&](const char *id, auto run) {
        QAction *action = menu.addAction(msg(QStringLiteral("pageTabs.contextMenu.") + QString::fromLatin1(id)));
        action->setObjectName(QString::fromLatin1(id));
        connect(action, &QAction::triggered, &m_actions, run);
        return action;
    };
    // The commands run after this function has returned, so they copy this pointer and the page id
    // instead of referring to locals.
    PageTabActions *actions = &m_actions;
    add("rename", [actions, pageId] { actions->rename(pageId); });
    add("duplicate", [actions, pageId] { actions->duplicate(pageId); });
    add("copyGraphics", [actions, pageId] { actions->copyGraphicsTo(pageId); });
    menu.addSeparator();
    for (const char *where : {"First", "Prev", "Next", "Last"}) {
        // "First" yields the id "moveFirst" and the direction "first", the lower-case word that
        // move() takes.
        const QString direction = QString::fromLatin1(where).toLower();
        add(QByteArray("move").append(where).constData(),
            [actions, pageId, direction] { actions->move(pageId, direction); });
    }
    menu.addSeparator();
    add("setIcon", [actions, pageId] { actions->chooseIcon(pageId); });
    add("saveAsTemplate", [actions, pageId] { actions->saveAsTemplate(pageId); })
        ->setEnabled(actions->canSaveAsTemplate());
    menu.addSeparator();
    add("closeOther", [actions, pageId] { actions->closeOthers(pageId); });
    add("closeRight", [actions, pageId] { actions->closeRight(pageId); });
    menu.addSeparator();
    add("remove", [actions, pageId] { actions->remove(pageId); });
}

void PageTabStrip::showContextMenu(const QString &pageId, const QPoint &globalPos)
{
    // The clicked page becomes current first; the menu opens even when the user stays.
    m_actions.switchTo(pageId);
    QMenu menu(this);
    fillContextMenu(menu, pageId);
    // The frame is in global coordinates, like the pointer position it is compared with.
    const QRect frame = window()->frameGeometry();
    menu.exec(menuPosition(globalPos, frame));
}

void PageTabStrip::retranslate()
{
    // Only the tooltip needs renewing: the menu looks up its texts on each opening, and the bar
    // renews its own.
    m_add->setToolTip(msg(QStringLiteral("pageTabs.addPage")));
}

} // namespace velmora
