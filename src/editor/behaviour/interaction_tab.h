#pragma once

#include "editor/properties/property_tab_content.h"
#include "editor/tools/panels/panel_support.h"
#include "runtime/behaviour/event_records.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;

namespace velmora {

class BasePage;
class PageEditState;

// The property panel's interaction tab: the selected graphic's event
// handlers, the actions of the chosen handler and the chosen action with its
// conditions. Every edit writes the handlers keyed by their ids, one history
// entry each.
class InteractionTab : public QWidget, public PropertyTabContent
{
    Q_OBJECT
public:
    explicit InteractionTab(Translate translate = {}, QWidget *parent = nullptr);

    void showSelection(PageEditState *state) override;

    void addHandler();
    void removeHandler();
    void setHandlerEvent(const QString &eventType);
    void addAction();
    void removeAction();
    void setActionType(const QString &actionType);
    void setActionTarget(const QString &target);
    // Text that reads as JSON is stored as JSON for "api" and "script" actions.
    void setActionValue(const QString &text);
    void setActionScript(const QString &script);
    void setActionConfirm(bool confirm);
    void addCondition();
    void removeCondition(int row);
    void setCondition(int row, const QString &field, const QString &op, const QString &value);
    void selectHandler(int index);
    void selectAction(int index);

    QString graphicId() const { return m_graphicId; }
    const std::vector<EventHandler> &handlers() const { return m_handlers; }
    int currentHandler() const { return m_handler; }
    int currentAction() const { return m_action; }

private:
    EventHandler *handler();
    EventAction *action();
    void load();
    void save();
    void refresh();

    Translate m_translate;
    QPointer<PageEditState> m_state;
    QString m_graphicId;
    std::vector<EventHandler> m_handlers;
    int m_handler = -1;
    int m_action = -1;
    bool m_refreshing = false;

    QListWidget *m_handlerList;
    QComboBox *m_event;
    QListWidget *m_actionList;
    QComboBox *m_actionType;
    QLineEdit *m_target;
    QLineEdit *m_value;
    QPlainTextEdit *m_script;
    QCheckBox *m_confirm;
    QTableWidget *m_conditions;
};

} // namespace velmora
