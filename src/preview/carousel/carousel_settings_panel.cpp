/*
 * Lays an overlay across its parent and edits m_draft, a private copy of the carousel
 * configuration. open() fills the widgets from the given configuration, each control then writes
 * its change into the draft, and save() emits the draft and closes. The page choice takes more
 * care, because an empty pageIds means all pages: setAllPages() and collectPageIds() keep the list
 * and the boxes in step, and refreshPagesArea() blocks saving while no page is ticked. m_pageBoxes
 * and m_pages are matched by index, so both must change together.
 */
#include "preview/carousel/carousel_settings_panel.h"

#include "core/i18n/message_catalog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace velmora {
namespace {

constexpr int PANEL_WIDTH = 400;
constexpr int PAGE_LIST_MAX_HEIGHT = 180;

struct TransitionOption
{
    CarouselTransition transition;
    const char *key;
};

// The order here is the order in the two-column grid: None and Fade fill the first row, the two
// slides the second. Both buildTransitionRow() and retranslate() walk this table, so a new entry
// gets its button and its text from one place.
constexpr TransitionOption TRANSITION_OPTIONS[] = {
    {CarouselTransition::None, "carousel.settings.transitionNone"},
    {CarouselTransition::Fade, "carousel.settings.transitionFade"},
    {CarouselTransition::SlideLeft, "carousel.settings.transitionSlideLeft"},
    {CarouselTransition::SlideRight, "carousel.settings.transitionSlideRight"},
};

// A page without a name is labelled by its id, so id "3" reads "Page 3".
QString pageLabel(const CarouselPageRef &page)
{
    return page.name.isEmpty() ? QStringLiteral("Page ") + page.id : page.name;
}

QLabel *heading(QWidget *parent)
{
    auto *label = new QLabel(parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// Members are initialised in their declaration order, so m_frame must stay declared ahead of the
// widgets that take it as parent, and m_pageArea ahead of m_pageLayout. m_pageArea starts without
// a parent; the scroll area takes ownership of it in setWidget().
CarouselSettingsPanel::CarouselSettingsPanel(QWidget *overlayParent)
    : QWidget(overlayParent), m_frame(new QFrame(this)), m_title(heading(m_frame)), m_enabled(new QCheckBox(m_frame)),
      m_intervalLabel(heading(m_frame)), m_intervals(new QButtonGroup(this)), m_pagesLabel(heading(m_frame)),
      m_allPages(new QCheckBox(m_frame)), m_pageArea(new QWidget), m_pageLayout(new QVBoxLayout(m_pageArea)),
      m_noPageHint(new QLabel(m_frame)), m_transitionLabel(heading(m_frame)), m_transitions(new QButtonGroup(this)),
      m_loop(new QCheckBox(m_frame)), m_autoStart(new QCheckBox(m_frame)), m_showSinglePage(new QCheckBox(m_frame)),
      m_save(new QPushButton(m_frame)), m_cancel(new QPushButton(m_frame))
{
    setObjectName(QStringLiteral("carouselSettingsOverlay"));
    // A QWidget subclass paints a style sheet background only with this attribute; without it the
    // dimming would be missing.
    setAttribute(Qt::WA_StyledBackground);
    // Keeps clicks and wheel turns on the overlay from passing on to the parent it covers.
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    // The selectors go by object name, so they must match the names set below and in the row
    // builders. The row containers share one name to be covered by a single rule.
    setStyleSheet(QStringLiteral("#carouselSettingsOverlay { background: rgba(0,0,0,110); }"
                                 "#carouselSettingsPanel { background: palette(window); border-radius: 8px; }"
                                 "#carouselSettingsPanel QLabel, #carouselSettingsPanel QCheckBox,"
                                 " #carouselSettingsPanel QRadioButton, #carouselSettingsPanel QScrollArea,"
                                 " #carouselSettingsRow { background: transparent; }"));
    m_frame->setObjectName(QStringLiteral("carouselSettingsPanel"));
    m_frame->setFixedWidth(PANEL_WIDTH);
    m_enabled->setObjectName(QStringLiteral("carouselEnabled"));
    m_noPageHint->setWordWrap(true);

    auto *pageScroll = new QScrollArea(m_frame);
    m_pageScroll = pageScroll;
    pageScroll->setWidget(m_pageArea);
    pageScroll->setWidgetResizable(true);
    pageScroll->setFrameShape(QFrame::NoFrame);
    pageScroll->setStyleSheet(QStringLiteral("background: transparent;"));
    m_pageArea->setObjectName(QStringLiteral("carouselSettingsRow"));
    pageScroll->setMaximumHeight(PAGE_LIST_MAX_HEIGHT);
    m_pageLayout->setContentsMargins(16, 0, 0, 0);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    m_save->setDefault(true);

    auto *form = new QVBoxLayout(m_frame);
    form->setContentsMargins(20, 16, 20, 16);
    for (QWidget *row : std::initializer_list<QWidget *>{m_title, m_enabled, m_intervalLabel, buildIntervalRow(),
                                                         m_pagesLabel, m_allPages, pageScroll, m_noPageHint,
                                                         m_transitionLabel, buildTransitionRow(), m_loop, m_autoStart,
                                                         m_showSinglePage})
        form->addWidget(row);
    form->addLayout(buttons);

    auto *center = new QVBoxLayout(this);
    center->addStretch();
    center->addWidget(m_frame, 0, Qt::AlignHCenter);
    center->addStretch();

    // toggled also fires when code calls setChecked(), which is why open() blocks the signals of
    // these boxes while it fills them.
    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) { m_draft.enabled = on; });
    connect(m_loop, &QCheckBox::toggled, this, [this](bool on) { m_draft.loop = on; });
    connect(m_autoStart, &QCheckBox::toggled, this, [this](bool on) { m_draft.autoStart = on; });
    connect(m_showSinglePage, &QCheckBox::toggled, this, [this](bool on) { m_draft.showSinglePage = on; });
    connect(m_allPages, &QCheckBox::toggled, this, &CarouselSettingsPanel::setAllPages);
    // idClicked comes from a click and not from setChecked(), so open() can light a button without
    // writing to the draft. The id is the interval itself in milliseconds.
    connect(m_intervals, &QButtonGroup::idClicked, this, [this](int ms) { m_draft.interval = ms; });
    connect(m_transitions, &QButtonGroup::idClicked, this,
            [this](int id) { m_draft.transition = CarouselTransition(id); });
    connect(m_save, &QPushButton::clicked, this, &CarouselSettingsPanel::save);
    connect(m_cancel, &QPushButton::clicked, this, &CarouselSettingsPanel::dismiss);
    connect(&MessageCatalog::instance(), &MessageCatalog::localeChanged, this, &CarouselSettingsPanel::retranslate);

    // No layout of the parent manages this overlay, so it watches the parent's resize events to
    // keep covering it.
    overlayParent->installEventFilter(this);
    // Has to come after the rows are built, since it looks up each transition button in its group
    // by id.
    retranslate();
    hide();
}

QWidget *CarouselSettingsPanel::panel() const
{
    return m_frame;
}

QWidget *CarouselSettingsPanel::buildIntervalRow()
{
    auto *row = new QWidget(m_frame);
    row->setObjectName(QStringLiteral("carouselSettingsRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (qint64 ms : CAROUSEL_INTERVAL_OPTIONS) {
        // An option of 5000 ms would read "5s".
        auto *button = new QPushButton(QStringLiteral("%1s").arg(ms / 1000), row);
        button->setCheckable(true);
        m_intervals->addButton(button, int(ms));
        layout->addWidget(button);
    }
    return row;
}

QWidget *CarouselSettingsPanel::buildTransitionRow()
{
    auto *row = new QWidget(m_frame);
    row->setObjectName(QStringLiteral("carouselSettingsRow"));
    auto *layout = new QGridLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    int cell = 0;
    for (const TransitionOption &option : TRANSITION_OPTIONS) {
        auto *radio = new QRadioButton(row);
        m_transitions->addButton(radio, int(option.transition));
        // Two cells to a row: cell 3 lands in row 1, column 1.
        layout->addWidget(radio, cell / 2, cell % 2);
        ++cell;
    }
    return row;
}

void CarouselSettingsPanel::open(const CarouselConfig &config, const QList<CarouselPageRef> &pages)
{
    // Stored before the widgets are filled, because rebuildPageBoxes() reads both the draft and
    // the page list.
    m_draft = config;
    m_pages = pages;
    {
        // Without the block, toggled would run setAllPages() while m_pageBoxes still holds the
        // boxes of the previous opening and m_pages already the new pages, so the indexes would
        // not match.
        const QSignalBlocker blockAll(m_allPages);
        m_allPages->setChecked(config.pageIds.isEmpty());
    }
    for (auto [box, on] : {std::pair{m_enabled, config.enabled}, std::pair{m_loop, config.loop},
                           std::pair{m_autoStart, config.autoStart},
                           std::pair{m_showSinglePage, config.showSinglePage}}) {
        const QSignalBlocker block(box);
        box->setChecked(on);
    }
    // An interval the buttons do not offer stays as it is, with no button lit.
    m_intervals->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, so exclusivity is off for
    // this loop; otherwise the button of an earlier opening could stay lit.
    for (QAbstractButton *button : m_intervals->buttons())
        button->setChecked(m_intervals->id(button) == config.interval);
    m_intervals->setExclusive(true);
    if (QAbstractButton *radio = m_transitions->button(int(config.transition)))
        radio->setChecked(true);
    // Order matters: the boxes are made from the draft, then refreshPagesArea() sets visibility
    // and the Save button from m_allPages and the draft.
    rebuildPageBoxes();
    refreshPagesArea();

    setGeometry(parentWidget()->rect());
    raise();
    show();
    // Key events go to the focused widget, so Escape reaches keyPressEvent() right after opening.
    setFocus();
}

void CarouselSettingsPanel::rebuildPageBoxes()
{
    // Deleting a box also takes it out of the layout; the list still holds the old pointers until
    // it is cleared.
    qDeleteAll(m_pageBoxes);
    m_pageBoxes.clear();
    for (const CarouselPageRef &page : m_pages) {
        auto *box = new QCheckBox(pageLabel(page), m_pageArea);
        // Ticked before the connection is made, since collectPageIds() would rebuild the draft
        // from the boxes made so far and lose the pages still to come.
        box->setChecked(m_draft.pageIds.contains(page.id));
        connect(box, &QCheckBox::toggled, this, &CarouselSettingsPanel::collectPageIds);
        m_pageLayout->addWidget(box);
        m_pageBoxes.append(box);
    }
    // As tall as the list, up to a limit past which it scrolls.
    m_pageScroll->setFixedHeight(std::min(PAGE_LIST_MAX_HEIGHT, m_pageArea->sizeHint().height()));
}

// Turning the box on empties the draft's list. Turning it off with an empty list fills in every
// page, so with pages a, b and c the user starts with all three ticked and removes from there. A
// list that already has ids is kept.
void CarouselSettingsPanel::setAllPages(bool all)
{
    if (all) {
        m_draft.pageIds.clear();
    } else if (m_draft.pageIds.isEmpty()) {
        for (const CarouselPageRef &page : m_pages)
            m_draft.pageIds.append(page.id);
    }
    for (int i = 0; i < m_pageBoxes.size(); ++i) {
        // Each unblocked change would run collectPageIds() on half-updated boxes and overwrite the
        // list this loop is reading.
        const QSignalBlocker block(m_pageBoxes.at(i));
        m_pageBoxes.at(i)->setChecked(m_draft.pageIds.contains(m_pages.at(i).id));
    }
    refreshPagesArea();
}

// Rebuilds the list from the boxes, so the ids follow page order rather than the order of ticking,
// and an id without a page in m_pages drops out.
void CarouselSettingsPanel::collectPageIds()
{
    m_draft.pageIds.clear();
    for (int i = 0; i < m_pageBoxes.size(); ++i) {
        if (m_pageBoxes.at(i)->isChecked())
            m_draft.pageIds.append(m_pages.at(i).id);
    }
    refreshPagesArea();
}

// Must run after any change to m_allPages or the draft's pageIds, since the hint and the Save
// button depend on both.
void CarouselSettingsPanel::refreshPagesArea()
{
    const bool all = m_allPages->isChecked();
    // No page ticked would be stored as "all pages": the user has to pick one.
    const bool noneChosen = !all && m_draft.pageIds.isEmpty();
    m_pageScroll->setVisible(!all);
    m_noPageHint->setVisible(noneChosen);
    m_save->setEnabled(!noneChosen);
}

void CarouselSettingsPanel::save()
{
    // save() is public and can be called without the button, so the same condition is checked
    // here.
    if (!m_save->isEnabled())
        return;
    if (m_allPages->isChecked())
        m_draft.pageIds.clear();
    // Listeners get saved first and closed second; cancelling gives closed alone.
    emit saved(m_draft);
    dismiss();
}

void CarouselSettingsPanel::dismiss()
{
    // An already hidden panel has nothing to close, so a repeated call does not emit closed again.
    if (!isVisible())
        return;
    hide();
    emit closed();
}

bool CarouselSettingsPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The event is only observed, and the parent still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void CarouselSettingsPanel::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // A press on an empty spot of the frame can also arrive here, so the position decides. The
    // frame's geometry and the event position are both in overlay coordinates.
    if (!m_frame->geometry().contains(event->position().toPoint()))
        dismiss();
}

void CarouselSettingsPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    // QWidget ignores other keys, which lets them travel on to the parent.
    QWidget::keyPressEvent(event);
}

// Runs once from the constructor and again on each locale change. The page boxes keep their text,
// because pageLabel() does not use the catalog.
void CarouselSettingsPanel::retranslate()
{
    m_title->setText(msg(QStringLiteral("carousel.settings.title")));
    m_enabled->setText(msg(QStringLiteral("carousel.settings.enabled")));
    m_intervalLabel->setText(msg(QStringLiteral("carousel.settings.interval")));
    m_pagesLabel->setText(msg(QStringLiteral("carousel.settings.pages")));
    m_allPages->setText(msg(QStringLiteral("carousel.settings.allPages")));
    m_noPageHint->setText(msg(QStringLiteral("carousel.settings.choosePage")));
    m_transitionLabel->setText(msg(QStringLiteral("carousel.settings.transition")));
    for (const TransitionOption &option : TRANSITION_OPTIONS)
        m_transitions->button(int(option.transition))->setText(msg(QString::fromLatin1(option.key)));
    m_loop->setText(msg(QStringLiteral("carousel.settings.loop")));
    m_autoStart->setText(msg(QStringLiteral("carousel.settings.autoStart")));
    m_showSinglePage->setText(msg(QStringLiteral("carousel.settings.showSinglePage")));
    m_save->setText(msg(QStringLiteral("carousel.settings.save")));
    m_cancel->setText(msg(QStringLiteral("carousel.settings.cancel")));
}

} // namespace velmora
