#pragma once

#include "core/base/result.h"
#include "stores/page_edit_state.h"

#include <QPointer>
#include <QWidget>

#include <map>

class QLabel;
class QTabWidget;

namespace velmora {

class CanvasPropertiesTab;
class Clock;
class ConfigStore;
class ConfigTemplateManager;
class JsonView;
class PropertyCommitter;
class StyleTab;
struct PageChange;

// The tabs of the property panel. Style, Data, Interaction and Instance show a selected graphic;
// Canvas, Timers and Json the page when nothing is selected.
enum class PropertyTabKind { Style, Data, Interaction, Instance, Canvas, Timers, Json };

// The editor's right-hand panel: edits the selected graphic, or the page when nothing is selected.
class PropertyPanel : public QWidget
{
    Q_OBJECT
public:
    // `clock` times the commit delay; `templates` gives each type's configuration panel.
    PropertyPanel(Clock &clock, const ConfigTemplateManager &templates, QWidget *parent = nullptr);
    ~PropertyPanel() override;

    // Follows the selection of `state` from now on; null shows nothing (no page).
    void setEditState(PageEditState *state);
    PageEditState *editState() const { return m_state; }

    // Hosts a tab built elsewhere (Data, Interaction, Timers); `content` must implement
    // PropertyTabContent and is told every change of the page or its selection. The panel owns it.
    void setTabContent(PropertyTabKind kind, QWidget *content);
    QWidget *tabContent(PropertyTabKind kind) const;

    QString title() const;
    // The kinds of the tabs shown now, in order.
    QList<PropertyTabKind> visibleTabs() const;
    PropertyTabKind currentTab() const;
    void setCurrentTab(PropertyTabKind kind);

    // The user's editor settings, for the display choices of the canvas tab.
    void setConfig(ConfigStore *config);

    PropertyCommitter &committer() { return *m_committer; }
    StyleTab &styleTab() { return *m_style; }
    CanvasPropertiesTab &canvasTab() { return *m_canvas; }
    JsonView &jsonView() { return *m_json; }
    // The last refused write, empty after one that went through.
    QString errorText() const;

private:
    void refresh();
    void retranslate();
    void pageChanged(const PageChange &change);
    void showCommitResult(const Status &status);

    QPointer<PageEditState> m_state;
    QMetaObject::Connection m_selectionChanged;
    QMetaObject::Connection m_pageChanged;
    PropertyCommitter *m_committer;
    QLabel *m_title;
    QLabel *m_error;
    StyleTab *m_style;
    CanvasPropertiesTab *m_canvas;
    JsonView *m_json;
    QTabWidget *m_tabs;
    // One page of m_tabs per kind, in the order of the enum; a hosted content fills its slot.
    std::map<PropertyTabKind, QWidget *> m_slots;
    std::map<PropertyTabKind, QWidget *> m_contents;
};

} // namespace velmora
