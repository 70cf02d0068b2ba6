#pragma once

#include "core/graphics/event_bus.h"

#include <QFrame>

#include <optional>

class QLabel;
class QToolButton;

namespace velmora {

class ConfigStore;

// The editor's side column: a title row with a collapse toggle, the content,
// and a resize handle on the canvas side. Width and collapsed flag live in the
// configuration's `ui` section; every change is written back at once.
class SidePanel : public QFrame
{
    Q_OBJECT
public:
    enum class Side { Left, Right };

    SidePanel(Side side, ConfigStore &config, const QString &titleKey, QWidget *content, QWidget *parent = nullptr);

    // Follows "layout-config-changed" and "reset-panel-layout" on this bus.
    void listenTo(EventBus &bus);

    bool isCollapsed() const;
    // The configured width of the expanded panel.
    int expandedWidth() const;
    void setCollapsed(bool collapsed);
    void toggleCollapsed() { setCollapsed(!isCollapsed()); }

    // A resize drag in global x coordinates (the handle drives these).
    void beginResize(int pointerX);
    void resizeTo(int pointerX);
    void endResize();
    bool isResizing() const { return m_dragStart.has_value(); }

    // The width a drag gives: start width plus the travel (left panel) or minus it
    // (right panel, whose handle is on its left edge), within min..max.
    static int draggedWidth(Side side, int startWidth, int travel, int minWidth, int maxWidth);

    QToolButton *toggleButton() const { return m_toggle; }
    QWidget *content() const { return m_content; }
    QWidget *resizeHandle() const { return m_handle; }
    void retranslate();

private:
    struct Drag
    {
        int pointerX;
        int width;
    };
    QString widthKey() const;
    QString collapsedKey() const;
    int uiInt(const QString &key, int fallback) const;
    void applyConfig();
    void applyLayoutRecord(const QVariant &payload);

    Side m_side;
    ConfigStore &m_config;
    QString m_titleKey;
    QLabel *m_title;
    QToolButton *m_toggle;
    QWidget *m_content;
    QWidget *m_handle;
    std::optional<Drag> m_dragStart;
    EventSubscription m_layoutChanged;
    EventSubscription m_layoutReset;
};

} // namespace velmora
