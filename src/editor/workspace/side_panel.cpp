/*
 * Builds a side column whose width and collapsed flag are read from the configuration rather than
 * kept in the widget. The toggle and the drag handle only write to ConfigStore; its configChanged
 * signal leads to applyConfig(), which sets visibility, width and texts from the stored values. A
 * drag runs through beginResize(), resizeTo() and endResize(), with its starting point in
 * m_dragStart; without one the last two do nothing. After listenTo(), bus events can also bring a
 * new width or ask for the configuration to be read again.
 */
#include "editor/workspace/side_panel.h"

#include "stores/config_store.h"
#include "core/i18n/message_catalog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

constexpr int HANDLE_WIDTH = 5;

// The strip between panel and canvas that resizes the panel.
class PanelResizeHandle final : public QWidget
{
public:
    explicit PanelResizeHandle(SidePanel &panel) : QWidget(&panel), m_panel(panel)
    {
        setObjectName(QStringLiteral("panelResizeHandle"));
        setFixedWidth(HANDLE_WIDTH);
        setCursor(Qt::SplitHCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Global coordinates are needed because the handle itself moves while the panel is
        // resized, and local ones would shift with it.
        if (event->button() == Qt::LeftButton)
            m_panel.beginResize(int(event->globalPosition().x()));
    }
    // Forwarded without a button check; resizeTo() ignores moves while no drag is under way.
    void mouseMoveEvent(QMouseEvent *event) override { m_panel.resizeTo(int(event->globalPosition().x())); }
    void mouseReleaseEvent(QMouseEvent *) override { m_panel.endResize(); }

private:
    SidePanel &m_panel;
};

// Accepts a QJsonObject or a variant map. A payload that converts to neither gives an empty
// object, in which the width lookup finds no number.
QJsonObject payloadObject(const QVariant &payload)
{
    if (payload.metaType() == QMetaType::fromType<QJsonObject>())
        return payload.toJsonObject();
    return QJsonObject::fromVariantMap(payload.toMap());
}

} // namespace

SidePanel::SidePanel(Side side, ConfigStore &config, const QString &titleKey, QWidget *content, QWidget *parent) :
    QFrame(parent),
    m_side(side),
    m_config(config),
    m_titleKey(titleKey),
    m_content(content)
{
    setObjectName(side == Side::Left ? QStringLiteral("leftPanel") : QStringLiteral("rightPanel"));
    setFrameShape(QFrame::NoFrame);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("sidePanelTitle"));
    m_title->setContentsMargins(8, 4, 4, 4);
    m_toggle = new QToolButton(this);
    m_toggle->setObjectName(QStringLiteral("sidePanelToggle"));
    m_toggle->setAutoRaise(true);
    m_toggle->setFixedWidth(16);
    // The toggle sits on the canvas side in both panels: after the title on the left, before it on
    // the right.
    if (side == Side::Left) {
        titleRow->addWidget(m_title, 1);
        titleRow->addWidget(m_toggle);
    } else {
        titleRow->addWidget(m_toggle);
        titleRow->addWidget(m_title, 1);
    }
    column->addLayout(titleRow);
    // The panel takes ownership of the content through the Qt parent link. The pointer must not be
    // null.
    m_content->setParent(this);
    column->addWidget(m_content, 1);
    column->addStretch(0); // keeps the toggle at the top while the content is hidden

    m_handle = new PanelResizeHandle(*this);
    if (side == Side::Left) {
        row->addLayout(column, 1);
        row->addWidget(m_handle);
    } else {
        row->addWidget(m_handle);
        row->addLayout(column, 1);
    }

    connect(m_toggle, &QToolButton::clicked, this, &SidePanel::toggleCollapsed);
    connect(&m_config, &ConfigStore::configChanged, this, [this](const QString &section) {
        if (section == QLatin1String("ui") || section == QLatin1String("all"))
            applyConfig();
    });
    connect(&MessageCatalog::instance(), &MessageCatalog::localeChanged, this, &SidePanel::retranslate);
    // Comes last because it touches the title, toggle, content and handle, which must all exist by
    // then.
    applyConfig();
}

void SidePanel::listenTo(EventBus &bus)
{
    m_layoutChanged = EventSubscription(bus, QStringLiteral("layout-config-changed"),
                                        [this](const QVariant &payload) { applyLayoutRecord(payload); });
    m_layoutReset = EventSubscription(bus, QStringLiteral("reset-panel-layout"),
                                      [this](const QVariant &) { applyConfig(); });
}

QString SidePanel::widthKey() const
{
    return m_side == Side::Left ? QStringLiteral("leftPanelWidth") : QStringLiteral("rightPanelWidth");
}

QString SidePanel::collapsedKey() const
{
    return m_side == Side::Left ? QStringLiteral("leftPanelCollapsed") : QStringLiteral("rightPanelCollapsed");
}

// Only a JSON number counts; a missing key or a number stored as a string gives the fallback.
int SidePanel::uiInt(const QString &key, int fallback) const
{
    const QJsonValue value = m_config.ui().value(key);
    return value.isDouble() ? value.toInt() : fallback;
}

bool SidePanel::isCollapsed() const
{
    return m_config.ui().value(collapsedKey()).toBool();
}

int SidePanel::expandedWidth() const
{
    return uiInt(widthKey(), m_side == Side::Left ? 220 : 320);
}

// Writes only on a real change and leaves the widgets to applyConfig().
void SidePanel::setCollapsed(bool collapsed)
{
    if (collapsed != isCollapsed())
        m_config.updateUIConfig({{collapsedKey(), collapsed}});
}

int SidePanel::draggedWidth(Side side, int startWidth, int travel, int minWidth, int maxWidth)
{
    // A travel of 30 widens a left panel from 220 to 250 and narrows a right one from 320 to 290.
    // The inner max() keeps the upper bound from falling below the lower one, which std::clamp
    // does not allow; if the limits cross, the minimum wins.
    const int width = side == Side::Left ? startWidth + travel : startWidth - travel;
    return std::clamp(width, minWidth, std::max(minWidth, maxWidth));
}

void SidePanel::beginResize(int pointerX)
{
    if (isCollapsed())
        return;
    // The width at the press is kept so that each move is measured from the start of the drag.
    // Adding the full travel to the current width would count earlier moves again.
    m_dragStart = Drag{pointerX, expandedWidth()};
    QApplication::setOverrideCursor(Qt::SplitHCursor);
}

void SidePanel::resizeTo(int pointerX)
{
    if (!m_dragStart)
        return;
    const int width = draggedWidth(m_side, m_dragStart->width, pointerX - m_dragStart->pointerX,
                                   uiInt(QStringLiteral("minPanelWidth"), 200),
                                   uiInt(QStringLiteral("maxPanelWidth"), 600));
    // Moves that leave the width as it is, such as those beyond a limit, write nothing.
    if (width != expandedWidth())
        m_config.updateUIConfig({{widthKey(), width}});
}

void SidePanel::endResize()
{
    // Override cursors form a stack, so a release without a drag must not pop a cursor set
    // elsewhere.
    if (!m_dragStart)
        return;
    m_dragStart.reset();
    QApplication::restoreOverrideCursor();
}

void SidePanel::applyLayoutRecord(const QVariant &payload)
{
    const QJsonObject record = payloadObject(payload);
    const QString key = m_side == Side::Left ? QStringLiteral("leftPanelDefaultWidth")
                                             : QStringLiteral("rightPanelDefaultWidth");
    if (record.value(key).isDouble() && record.value(key).toInt() != expandedWidth())
        m_config.updateUIConfig({{widthKey(), record.value(key).toInt()}});
    // Runs even when the record holds no usable width, so the event at least brings the panel back
    // to the stored state.
    applyConfig();
}

void SidePanel::applyConfig()
{
    const bool collapsed = isCollapsed();
    m_content->setVisible(!collapsed);
    m_title->setVisible(!collapsed);
    m_handle->setVisible(!collapsed);
    // The expanded width stays in the configuration while the panel is collapsed, so expanding
    // brings it back.
    setFixedWidth(collapsed ? uiInt(QStringLiteral("collapsedPanelWidth"), 16) : expandedWidth());
    retranslate();
}

void SidePanel::retranslate()
{
    m_title->setText(msg(m_titleKey));
    // The arrow points the way the panel will move.
    const bool pointsLeft = (m_side == Side::Left) != isCollapsed();
    // An expanded left panel and a collapsed right one show the left arrow; the other two cases
    // show the right one.
    m_toggle->setText(pointsLeft ? QStringLiteral("‹") : QStringLiteral("›"));
    m_toggle->setToolTip(
        msg(isCollapsed() ? QStringLiteral("editor.expandPanel") : QStringLiteral("editor.collapsePanel")));
}

} // namespace velmora
