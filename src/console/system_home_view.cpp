/*
 * Builds a dashboard page once and afterwards refills its widgets. Showing the page or pressing
 * refresh asks the loader for data; when the loader reports a change, showFigures() and
 * showRecent() read its current figures and alarm list and write them into the page. A language
 * change runs retranslate(), which sets the fixed captions and then repeats both show methods,
 * because their output holds translated words as well. The count grid is addressed by table index
 * with one formula in the constructor, retranslate() and showFigures(), so the three must change
 * together.
 */
#include "console/system_home_view.h"

#include "console/overview_loader.h"
#include "console/percent_gauge.h"
#include "core/i18n/message_catalog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

namespace {

struct QuickEntry
{
    const char *key;
    const char *path;
};
// The order is the position on the page: two buttons a row, filled left to right, so index 2 lands
// in row 1, column 0.
const QuickEntry QUICK_ENTRIES[] = {
    {"system.nav.devices", "/system/devices"},     {"system.nav.alarms", "/system/alarms"},
    {"system.nav.scripts", "/system/scripts"},     {"system.nav.deviceTemplates", "/system/templates"},
    {"system.settings.title", "/system/settings"},
};

// One line of the count card. The getter is a plain function pointer, which the lambdas below
// convert to only as long as they capture nothing.
struct CountRow
{
    const char *key;
    qint64 (*read)(const OverviewFigures &);
};
// The index decides the cell: row i % 5, caption column (i / 5) * 2, value one column to the
// right. Index 7, the cleared alarms, goes to row 2, columns 2 and 3. With five device rows first,
// devices fill the left pair of columns and alarms the right one; adding or removing a device row
// would shift alarms across that border.
const CountRow COUNT_ROWS[] = {
    {"system.home.online", [](const OverviewFigures &f) { return f.devices.online; }},
    {"system.home.offline", [](const OverviewFigures &f) { return f.devices.offline; }},
    {"system.home.connecting", [](const OverviewFigures &f) { return f.devices.connecting; }},
    {"system.home.degraded", [](const OverviewFigures &f) { return f.devices.degraded; }},
    {"system.home.deviceError", [](const OverviewFigures &f) { return f.devices.error; }},
    {"system.alarms.active", [](const OverviewFigures &f) { return f.alarms.active; }},
    {"system.alarms.acknowledged", [](const OverviewFigures &f) { return f.alarms.acknowledged; }},
    {"system.alarms.cleared", [](const OverviewFigures &f) { return f.alarms.cleared; }},
    {"system.alarms.shelved", [](const OverviewFigures &f) { return f.alarms.shelved; }},
};

QLabel *styledLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    return label;
}

} // namespace

// The source must not be null, since it is dereferenced to create the loader. That works because
// m_source is declared before m_loader and so is already set when the loader is made.
SystemHomeView::SystemHomeView(std::unique_ptr<OverviewSource> source, const Clock &clock, Navigate navigate,
                               QWidget *parent) :
    QWidget(parent),
    m_source(std::move(source)),
    m_loader(new OverviewLoader(*m_source, clock, this)),
    m_navigate(std::move(navigate))
{
    setObjectName(QStringLiteral("systemHome"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    scroll->setWidget(content);
    auto *root = new QVBoxLayout(content);
    root->setContentsMargins(20, 16, 20, 20);
    root->setSpacing(16);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    m_title = styledLabel(QStringLiteral("homeTitle"), content);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_subtitle = styledLabel(QStringLiteral("homeSubtitle"), content);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    m_refresh = new QPushButton(content);
    m_refresh->setObjectName(QStringLiteral("homeRefresh"));
    header->addWidget(m_refresh, 0, Qt::AlignVCenter);
    root->addLayout(header);

    auto *figures = new QGridLayout;
    figures->setSpacing(16);
    m_projects = addFigure(figures, 0);
    m_devices = addFigure(figures, 1);
    m_alarms = addFigure(figures, 2);
    m_storage = addFigure(figures, 3);
    root->addLayout(figures);

    auto *middle = new QHBoxLayout;
    middle->setSpacing(16);
    // card() creates the layout and hands it back through this pointer, which is why it is used
    // right after the call.
    QVBoxLayout *gaugeBody = nullptr;
    middle->addWidget(card(QStringLiteral("gaugeCard"), &gaugeBody), 3);
    // The view is only the first parent; once the label is in the card's layout, Qt moves it under
    // the card's frame. The same goes for the other widgets created with this as parent below.
    m_gaugesTitle = styledLabel(QStringLiteral("cardTitle"), this);
    gaugeBody->addWidget(m_gaugesTitle);
    auto *gauges = new QHBoxLayout;
    m_online = new PercentGauge(this);
    m_online->setColor(QColor(0x52, 0xc4, 0x1a));
    m_offline = new PercentGauge(this);
    m_offline->setColor(QColor(0x8c, 0x8c, 0x8c));
    m_activeAlarms = new PercentGauge(this);
    m_activeAlarms->setColor(QColor(0xf5, 0x22, 0x2d));
    for (PercentGauge *g : {m_online, m_offline, m_activeAlarms})
        gauges->addWidget(g);
    gaugeBody->addLayout(gauges);
    gaugeBody->addStretch();

    QVBoxLayout *countBody = nullptr;
    middle->addWidget(card(QStringLiteral("countCard"), &countBody), 2);
    m_countsTitle = styledLabel(QStringLiteral("cardTitle"), this);
    countBody->addWidget(m_countsTitle);
    m_counts = new QGridLayout;
    m_counts->setHorizontalSpacing(24);
    // The captions stay empty here and get their text from retranslate() at the end of the
    // constructor. Each cell must hold a QLabel, because later code casts the widgets found there
    // without checking.
    for (int i = 0; i < int(std::size(COUNT_ROWS)); ++i) {
        m_counts->addWidget(new QLabel(this), i % 5, (i / 5) * 2);
        auto *value = new QLabel(QStringLiteral("0"), this);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_counts->addWidget(value, i % 5, (i / 5) * 2 + 1);
    }
    countBody->addLayout(m_counts);
    countBody->addStretch();
    root->addLayout(middle);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(16);
    QVBoxLayout *recentBody = nullptr;
    bottom->addWidget(card(QStringLiteral("recentCard"), &recentBody), 3);
    m_recentTitle = styledLabel(QStringLiteral("cardTitle"), this);
    recentBody->addWidget(m_recentTitle);
    m_recentRows = new QVBoxLayout;
    recentBody->addLayout(m_recentRows);
    recentBody->addStretch();

    QVBoxLayout *quickBody = nullptr;
    bottom->addWidget(card(QStringLiteral("quickCard"), &quickBody), 2);
    m_quickTitle = styledLabel(QStringLiteral("cardTitle"), this);
    quickBody->addWidget(m_quickTitle);
    auto *quickGrid = new QGridLayout;
    for (int i = 0; i < int(std::size(QUICK_ENTRIES)); ++i) {
        auto *button = new QPushButton(this);
        button->setMinimumHeight(36);
        const QString path = QString::fromLatin1(QUICK_ENTRIES[i].path);
        // The path is captured by value, as the local string ends with this loop pass.
        connect(button, &QPushButton::clicked, this, [this, path] {
            // Calling an empty std::function throws, so a view made without a callback ignores the
            // click.
            if (m_navigate)
                m_navigate(path);
        });
        quickGrid->addWidget(button, i / 2, i % 2);
        // Keeps the message key beside the button so that retranslate() can set the text now and
        // after each language change.
        m_quick.emplace_back(button, QString::fromLatin1(QUICK_ENTRIES[i].key));
    }
    quickBody->addLayout(quickGrid);
    quickBody->addStretch();
    root->addLayout(bottom);
    root->addStretch();

    // Passes true, unlike showEvent(), which loads with the default argument.
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_loader->load(true); });
    connect(m_loader, &OverviewLoader::changed, this, [this] {
        showFigures();
        showRecent();
    });
    // With this view as receiver, Qt drops the connection when the view is destroyed, so the
    // longer-lived catalog cannot call into a dead page.
    connect(&MessageCatalog::instance(), &MessageCatalog::localeChanged, this, &SystemHomeView::retranslate);
    // Has to come last: it writes to nearly every widget created above and finds the count labels
    // through the finished grid.
    retranslate();
}

// As a child object the loader would be deleted by the QWidget base destructor, which runs after
// the members, m_source among them, are gone. Deleting it here also takes it out of the child
// list, so it is not deleted twice.
SystemHomeView::~SystemHomeView()
{
    // The loader's pending answers refer to the source; it goes first.
    delete m_loader;
}

// Returns an empty framed box and, through body, the vertical layout to fill. The body pointer is
// written without a check and must not be null. The caller still has to put the frame into a
// layout.
QWidget *SystemHomeView::card(const QString &objectName, QVBoxLayout **body)
{
    auto *frame = new QFrame(this);
    frame->setObjectName(objectName);
    frame->setProperty("consoleCard", true);
    frame->setFrameShape(QFrame::StyledPanel);
    *body = new QVBoxLayout(frame);
    (*body)->setContentsMargins(16, 12, 16, 12);
    return frame;
}

// The returned struct holds plain pointers; the labels themselves belong to the card. Its
// initialisers follow the member order caption, value, detail, so reordering the struct would swap
// the labels. The caption text comes later from retranslate() and the detail text from
// showFigures().
SystemHomeView::Figure SystemHomeView::addFigure(QGridLayout *grid, int column)
{
    QVBoxLayout *body = nullptr;
    grid->addWidget(card(QStringLiteral("figureCard"), &body), 0, column);
    Figure f{styledLabel(QStringLiteral("figureCaption"), this), styledLabel(QStringLiteral("figureValue"), this),
             styledLabel(QStringLiteral("figureDetail"), this)};
    QFont big = f.value->font();
    big.setPixelSize(26);
    big.setBold(true);
    f.value->setFont(big);
    f.value->setText(QStringLiteral("0"));
    body->addWidget(f.caption);
    body->addWidget(f.value);
    body->addWidget(f.detail);
    return f;
}

// Runs each time the page becomes visible, for example on switching back to it, and not just once,
// so the loader has to decide whether a new request is due.
void SystemHomeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_loader->load();
}

void SystemHomeView::retranslate()
{
    m_title->setText(msg(QStringLiteral("system.home.title")));
    m_subtitle->setText(msg(QStringLiteral("system.home.subtitle")));
    m_refresh->setText(msg(QStringLiteral("common.refresh")));
    m_projects.caption->setText(msg(QStringLiteral("system.home.projects")));
    m_devices.caption->setText(msg(QStringLiteral("system.home.devices")));
    m_alarms.caption->setText(msg(QStringLiteral("system.home.alarms")));
    m_storage.caption->setText(msg(QStringLiteral("system.home.storage")));
    m_gaugesTitle->setText(msg(QStringLiteral("system.home.rates")));
    m_online->setCaption(msg(QStringLiteral("system.home.onlineRate")));
    m_offline->setCaption(msg(QStringLiteral("system.home.offlineRate")));
    m_activeAlarms->setCaption(msg(QStringLiteral("system.home.activeAlarmRate")));
    m_countsTitle->setText(msg(QStringLiteral("system.home.status")));
    // itemAtPosition() gives null for an empty cell, so this loop must visit exactly the cells the
    // constructor filled.
    for (int i = 0; i < int(std::size(COUNT_ROWS)); ++i)
        static_cast<QLabel *>(m_counts->itemAtPosition(i % 5, (i / 5) * 2)->widget())
            ->setText(msg(QLatin1String(COUNT_ROWS[i].key)));
    m_recentTitle->setText(msg(QStringLiteral("system.home.recentActivity")));
    m_quickTitle->setText(msg(QStringLiteral("system.home.quickEntries")));
    for (auto &[button, key] : m_quick)
        button->setText(msg(key));
    // These redraw from what the loader already holds; changing the language does not start a
    // load.
    showFigures();
    showRecent();
}

void SystemHomeView::showFigures()
{
    // Until the loader has figures, a default-constructed set is shown. Working on one local copy
    // also keeps the cards, gauges and counts of a single pass consistent with each other.
    const OverviewFigures f = m_loader->figures().value_or(OverviewFigures{});
    // Puts the number where the translated text has {count}: "{count} tags" with 12 becomes "12
    // tags". A translation without the placeholder shows no number. The lambda returns a copy,
    // which matters because replace() gives a reference into the temporary string.
    const auto detail = [](const char *key, qint64 n) {
        return msg(QLatin1String(key)).replace(QStringLiteral("{count}"), QString::number(n));
    };
    m_projects.value->setText(QString::number(f.projectCount));
    m_projects.detail->setText(detail("system.home.pageCount", f.totalPageCount));
    m_devices.value->setText(QString::number(f.devices.total));
    m_devices.detail->setText(detail("system.home.tagCount", f.devices.totalTags));
    m_alarms.value->setText(QString::number(f.alarms.total));
    m_alarms.detail->setText(detail("system.home.activeCount", f.alarms.active));
    m_storage.value->setText(overview_format::size(f.totalDbSize));
    m_storage.detail->setText(msg(QStringLiteral("system.home.databaseSize")));
    // The two device gauges are measured against all devices and the third against all alarms.
    // Online and offline need not fill the circle together, since devices can also be connecting,
    // degraded or in error.
    m_online->setValue(overview_format::percent(f.devices.online, f.devices.total));
    m_offline->setValue(overview_format::percent(f.devices.offline, f.devices.total));
    m_activeAlarms->setValue(overview_format::percent(f.alarms.active, f.alarms.total));
    // Same cells as the captions, one column further right.
    for (int i = 0; i < int(std::size(COUNT_ROWS)); ++i)
        static_cast<QLabel *>(m_counts->itemAtPosition(i % 5, (i / 5) * 2 + 1)->widget())
            ->setText(QString::number(COUNT_ROWS[i].read(f)));
}

// Replaces the whole list on each call. It runs on every loader change and language change, so
// anything left over from the previous pass would pile up.
void SystemHomeView::showRecent()
{
    // takeAt() hands over ownership of the item, and deleting a layout does not delete the widgets
    // in it. The labels of a row are therefore deleted one by one before the row itself.
    while (QLayoutItem *item = m_recentRows->takeAt(0)) {
        if (QLayout *row = item->layout()) {
            while (QLayoutItem *cell = row->takeAt(0)) {
                delete cell->widget();
                delete cell;
            }
        }
        // For a row widget() is null and this delete does nothing; for the "no activity" line it
        // is the label. The next delete then frees the item, which for a row is the QHBoxLayout
        // itself.
        delete item->widget();
        delete item;
    }
    // The same line appears before the first answer and when there really are no alarms, as the
    // loader's list is empty in both cases.
    if (m_loader->recent().empty()) {
        auto *empty = styledLabel(QStringLiteral("recentEmpty"), this);
        empty->setText(msg(QStringLiteral("system.home.noActivity")));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(60);
        m_recentRows->addWidget(empty);
        return;
    }
    for (const AlarmActivity &a : m_loader->recent()) {
        auto *row = new QHBoxLayout;
        auto *time = new QLabel(overview_format::time(a.createdAt), this);
        // The separator appears only with a project name: "Plant A · Pump stopped", but just "Pump
        // stopped" without one.
        auto *text = new QLabel(a.projectName.isEmpty() ? a.message : a.projectName + QStringLiteral(" · ") + a.message,
                                this);
        auto *level = new QLabel(msg(overview_format::alarmLevelKey(a.level)), this);
        auto *status = new QLabel(msg(overview_format::alarmStatusKey(a.status)), this);
        row->addWidget(time);
        // The stretch gives spare width to the message, while time, level and status keep their
        // natural width.
        row->addWidget(text, 1);
        row->addWidget(level);
        row->addWidget(status);
        m_recentRows->addLayout(row);
    }
}

} // namespace velmora
