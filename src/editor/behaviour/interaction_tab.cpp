/*
 * Edits the event handlers of the one selected graphic through a working copy, m_handlers. load()
 * reads the copy from the page and refresh() fills the widgets from it; the edit methods change
 * the copy and call save(), which writes it to the page, whose changed() signal leads back to
 * load(). m_handler and m_action are the chosen rows, -1 for none, and handler() and action() turn
 * them into pointers. m_refreshing is set while refresh() fills the widgets, so that the signals
 * this raises are not taken for edits.
 */
#include "editor/behaviour/interaction_tab.h"

#include "core/page/base_page.h"
#include "stores/page_edit_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Objects and arrays need their own branches because QVariant's toString() gives empty text for
// maps and lists. The number 5 becomes 5, a string comes back without quotes, and null becomes
// empty text.
QString valueText(const QJsonValue &v)
{
    if (v.isObject())
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    if (v.isArray())
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    return v.toVariant().toString();
}

} // namespace

InteractionTab::InteractionTab(Translate translate, QWidget *parent) :
    QWidget(parent),
    m_translate(orFallback(std::move(translate)))
{
    const auto t = [this](const QString &key, const char *fallback) {
        return m_translate(QStringLiteral("propertyPanel.") + key, QString::fromUtf8(fallback));
    };
    auto *layout = new QVBoxLayout(this);
    m_handlerList = new QListWidget(this);
    auto *handlerButtons = new QHBoxLayout;
    auto *addHandlerButton = new QPushButton(t(QStringLiteral("addEvent"), "Add Event"), this);
    auto *removeHandlerButton = new QPushButton(t(QStringLiteral("removeEvent"), "Remove Event"), this);
    handlerButtons->addWidget(addHandlerButton);
    handlerButtons->addWidget(removeHandlerButton);
    m_event = new QComboBox(this);
    // Labels pair with event_types::all() by index, so both must keep the same order, and that
    // list must not be longer than this array or the loop reads past its end.
    const char *eventLabels[] = {"Click",
                                 "Double Click",
                                 "Mouse Enter",
                                 "Mouse Leave",
                                 "Node Mounted (vnodeMounted)",
                                 "Node Before Mount (vnodeBeforeMount)"};
    const QStringList events = event_types::all();
    // Each item carries the raw event type as data, because the label may be translated; edits
    // read the data and refresh() finds the row by it.
    for (int i = 0; i < events.size(); ++i)
        m_event->addItem(t(events[i], eventLabels[i]), events[i]);

    m_actionList = new QListWidget(this);
    auto *actionButtons = new QHBoxLayout;
    auto *addActionButton = new QPushButton(t(QStringLiteral("addAction"), "Add Action"), this);
    auto *removeActionButton = new QPushButton(t(QStringLiteral("removeAction"), "Remove Action"), this);
    actionButtons->addWidget(addActionButton);
    actionButtons->addWidget(removeActionButton);
    m_actionType = new QComboBox(this);
    // Labels and keys pair with actionTypes() by index: index 4 is hide in both arrays. A new
    // action type needs an entry at the same position in each.
    const char *actionLabels[] = {"API Call", "Script", "Custom Script", "Show", "Hide", "Change", "Navigate", "Alert"};
    const char *actionKeys[] = {"api", "script", "customScript", "show", "hide", "changeAction", "navigate", "alert"};
    const QStringList actions = event_types::actionTypes();
    for (int i = 0; i < actions.size(); ++i)
        m_actionType->addItem(t(QString::fromLatin1(actionKeys[i]), actionLabels[i]), actions[i]);
    m_target = new QLineEdit(this);
    m_value = new QLineEdit(this);
    m_script = new QPlainTextEdit(this);
    m_confirm = new QCheckBox(t(QStringLiteral("confirmWrite"), "Ask before writing tags"), this);
    m_conditions = new QTableWidget(0, 3, this);
    m_conditions->setHorizontalHeaderLabels({t(QStringLiteral("conditionField"), "Field"),
                                             t(QStringLiteral("conditionOperator"), "Operator"),
                                             t(QStringLiteral("conditionValue"), "Value")});
    m_conditions->horizontalHeader()->setStretchLastSection(true);
    auto *addConditionButton = new QPushButton(t(QStringLiteral("addCondition"), "Add Condition"), this);

    layout->addWidget(m_handlerList);
    layout->addLayout(handlerButtons);
    auto *form = new QFormLayout;
    form->addRow(t(QStringLiteral("eventType"), "Event"), m_event);
    layout->addLayout(form);
    layout->addWidget(m_actionList);
    layout->addLayout(actionButtons);
    auto *actionForm = new QFormLayout;
    actionForm->addRow(t(QStringLiteral("actionType"), "Action"), m_actionType);
    actionForm->addRow(t(QStringLiteral("target"), "Target"), m_target);
    actionForm->addRow(t(QStringLiteral("value"), "Value"), m_value);
    actionForm->addRow(t(QStringLiteral("customScript"), "Custom Script"), m_script);
    actionForm->addRow(m_confirm);
    layout->addLayout(actionForm);
    layout->addWidget(m_conditions);
    layout->addWidget(addConditionButton);

    connect(addHandlerButton, &QPushButton::clicked, this, &InteractionTab::addHandler);
    connect(removeHandlerButton, &QPushButton::clicked, this, &InteractionTab::removeHandler);
    connect(addActionButton, &QPushButton::clicked, this, &InteractionTab::addAction);
    connect(removeActionButton, &QPushButton::clicked, this, &InteractionTab::removeAction);
    connect(addConditionButton, &QPushButton::clicked, this, &InteractionTab::addCondition);
    connect(m_handlerList, &QListWidget::currentRowChanged, this, &InteractionTab::selectHandler);
    connect(m_actionList, &QListWidget::currentRowChanged, this, &InteractionTab::selectAction);
    // activated fires only when the user picks an item, so the setCurrentIndex() calls in
    // refresh() write nothing back and need no m_refreshing check.
    connect(m_event, &QComboBox::activated, this,
            [this](int index) { setHandlerEvent(m_event->itemData(index).toString()); });
    connect(m_actionType, &QComboBox::activated, this,
            [this](int index) { setActionType(m_actionType->itemData(index).toString()); });
    // editingFinished comes on Return or loss of focus and not from setText(), so a typed target
    // is saved once, not once per key.
    connect(m_target, &QLineEdit::editingFinished, this, [this] { setActionTarget(m_target->text()); });
    connect(m_value, &QLineEdit::editingFinished, this, [this] { setActionValue(m_value->text()); });
    // toggled, like textChanged below, also fires for changes made in code, so it is ignored while
    // refresh() fills the widgets.
    connect(m_confirm, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            setActionConfirm(on);
    });
    connect(m_script, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_refreshing)
            setActionScript(m_script->toPlainText());
    });
    // refresh() adds the cells one at a time and each setItem() raises cellChanged; without the
    // check a half-filled row would be saved over the stored condition.
    connect(m_conditions, &QTableWidget::cellChanged, this, [this](int row, int) {
        if (m_refreshing)
            return;
        const auto text = [this, row](int column) {
            const QTableWidgetItem *item = m_conditions->item(row, column);
            return item ? item->text() : QString();
        };
        setCondition(row, text(0), text(1), text(2));
    });
    showSelection(nullptr);
}

void InteractionTab::showSelection(PageEditState *state)
{
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state)
        connect(&m_state->page(), &BasePage::changed, this, [this](const PageChange &change) {
            if (change.graphicIds.contains(m_graphicId) || change.graphicIds.isEmpty())
                load();
        });
    // With both rows at -1, load() picks the first handler and its first action instead of the
    // positions chosen before.
    m_handler = m_action = -1;
    load();
}

void InteractionTab::load()
{
    const QStringList ids = m_state ? m_state->selectedGraphicIds() : QStringList();
    // With no graphic or several selected this stays null, which empties the handler list and
    // disables the tab.
    const GraphicPtr graphic = ids.size() == 1 ? m_state->page().findGraphicById(ids.front()) : nullptr;
    m_graphicId = graphic ? graphic->id() : QString();
    m_handlers = graphic ? eventHandlersOf(*graphic) : std::vector<EventHandler>();
    // Keeps the chosen row inside the new list: row 2 with two handlers left becomes 1, and with
    // none left -1. A -1 is then raised to 0 if there is a handler to show.
    m_handler = std::min(m_handler, int(m_handlers.size()) - 1);
    if (m_handler < 0 && !m_handlers.empty())
        m_handler = 0;
    // Has to follow the choice of m_handler, which handler() reads. The action row is then limited
    // in the same way.
    const int actionCount = handler() ? int(handler()->actions.size()) : 0;
    m_action = std::min(m_action, actionCount - 1);
    if (m_action < 0 && actionCount > 0)
        m_action = 0;
    setEnabled(graphic != nullptr);
    refresh();
}

// The pointer leads into m_handlers and dangles once load() replaces the vector, so callers must
// not use it after save().
EventHandler *InteractionTab::handler()
{
    return m_handler >= 0 && m_handler < int(m_handlers.size()) ? &m_handlers[size_t(m_handler)] : nullptr;
}

EventAction *InteractionTab::action()
{
    EventHandler *h = handler();
    return h && m_action >= 0 && m_action < int(h->actions.size()) ? &h->actions[size_t(m_action)] : nullptr;
}

void InteractionTab::save()
{
    if (!m_state || m_graphicId.isEmpty())
        return;
    // A separate copy, since updateGraphic() leads back to load(), which replaces m_handlers while
    // the change is still being applied.
    const std::vector<EventHandler> handlers = m_handlers;
    m_state->page().updateGraphic(m_graphicId, eventsChange(handlers)); // reloads through changed()
}

void InteractionTab::refresh()
{
    // Clearing and filling the lists raises currentRowChanged; without the flag selectHandler()
    // would take the -1 from clear() for a choice and call refresh() again.
    m_refreshing = true;
    m_handlerList->clear();
    for (const EventHandler &h : m_handlers)
        m_handlerList->addItem(QStringLiteral("%1 (%2)").arg(h.eventType).arg(h.actions.size()));
    m_handlerList->setCurrentRow(m_handler);
    m_actionList->clear();
    if (const EventHandler *h = handler()) {
        m_event->setCurrentIndex(m_event->findData(h->eventType));
        for (const EventAction &a : h->actions)
            m_actionList->addItem(a.target.isEmpty() ? a.actionType : a.actionType + QStringLiteral(" → ") + a.target);
        m_actionList->setCurrentRow(m_action);
    }
    const EventAction *a = action();
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_actionType, m_target, m_value, m_script, m_confirm, m_conditions})
        w->setEnabled(a != nullptr);
    m_actionType->setCurrentIndex(a ? m_actionType->findData(a->actionType) : -1);
    m_target->setText(a ? a->target : QString());
    m_value->setText(a ? valueText(a->value) : QString());
    m_script->setPlainText(a ? a->script : QString());
    m_confirm->setChecked(a && a->confirm);
    // Rows are rebuilt in the order of the stored array, because setCondition() uses the table row
    // as its index into that array.
    m_conditions->setRowCount(0);
    if (a) {
        for (const QJsonValue &c : a->conditions) {
            const int row = m_conditions->rowCount();
            m_conditions->insertRow(row);
            const QJsonObject condition = c.toObject();
            m_conditions->setItem(row, 0, new QTableWidgetItem(condition.value(QLatin1String("field")).toString()));
            m_conditions->setItem(row, 1, new QTableWidgetItem(condition.value(QLatin1String("operator")).toString()));
            m_conditions->setItem(row, 2, new QTableWidgetItem(valueText(condition.value(QLatin1String("value")))));
        }
    }
    m_refreshing = false;
}

void InteractionTab::selectHandler(int index)
{
    if (m_refreshing || index == m_handler)
        return;
    m_handler = index;
    // Another handler has its own actions, so the choice starts again at the first one, or at -1
    // if there is none. Selecting is not an edit, so nothing is saved.
    m_action = handler() && !handler()->actions.empty() ? 0 : -1;
    refresh();
}

void InteractionTab::selectAction(int index)
{
    if (m_refreshing || index == m_action)
        return;
    m_action = index;
    refresh();
}

void InteractionTab::addHandler()
{
    if (m_graphicId.isEmpty())
        return;
    m_handlers.push_back(EventHandler::create());
    // Points at the new last handler before save(), so that load() keeps this row: with three
    // handlers before, it is 3.
    m_handler = int(m_handlers.size()) - 1;
    m_action = -1;
    save();
}

void InteractionTab::removeHandler()
{
    if (!handler())
        return;
    m_handlers.erase(m_handlers.begin() + m_handler);
    // Lets load() choose the first remaining handler, if there is one.
    m_handler = -1;
    save();
}

void InteractionTab::setHandlerEvent(const QString &eventType)
{
    // Picking the event that is already set writes nothing, which avoids a history entry without a
    // change. The setters for the action's fields compare first in the same way.
    if (EventHandler *h = handler(); h && h->eventType != eventType) {
        h->eventType = eventType;
        save();
    }
}

void InteractionTab::addAction()
{
    if (EventHandler *h = handler()) {
        h->actions.push_back(EventAction::create());
        m_action = int(h->actions.size()) - 1;
        save();
    }
}

void InteractionTab::removeAction()
{
    if (EventHandler *h = handler(); h && action()) {
        h->actions.erase(h->actions.begin() + m_action);
        m_action = -1;
        save();
    }
}

void InteractionTab::setActionType(const QString &actionType)
{
    // The whole action is replaced, so retyped() decides what the other fields hold under the new
    // type.
    if (EventAction *a = action(); a && a->actionType != actionType) {
        *a = a->retyped(actionType);
        save();
    }
}

void InteractionTab::setActionTarget(const QString &target)
{
    if (EventAction *a = action(); a && a->target != target) {
        a->target = target;
        save();
    }
}

void InteractionTab::setActionValue(const QString &text)
{
    EventAction *a = action();
    if (!a)
        return;
    QJsonValue value = text;
    // For these two types {"a":1} is stored as a JSON object, while text that does not parse, such
    // as {"a":, stays a string. Other types keep the text as typed.
    if (a->actionType == QLatin1String("api") || a->actionType == QLatin1String("script")) {
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        if (doc.isObject())
            value = doc.object();
    }
    if (a->value != value) {
        a->value = value;
        save();
    }
}

void InteractionTab::setActionScript(const QString &script)
{
    if (EventAction *a = action(); a && a->script != script) {
        a->script = script;
        save();
    }
}

void InteractionTab::setActionConfirm(bool confirm)
{
    if (EventAction *a = action(); a && a->confirm != confirm) {
        a->confirm = confirm;
        save();
    }
}

void InteractionTab::addCondition()
{
    if (EventAction *a = action()) {
        a->conditions.append(QJsonObject{{"id", newUuid()}, {"field", ""}, {"operator", "equal"}, {"value", ""}});
        save();
    }
}

void InteractionTab::removeCondition(int row)
{
    if (EventAction *a = action(); a && row >= 0 && row < a->conditions.size()) {
        a->conditions.removeAt(row);
        save();
    }
}

void InteractionTab::setCondition(int row, const QString &field, const QString &op, const QString &value)
{
    EventAction *a = action();
    if (!a || row < 0 || row >= a->conditions.size())
        return;
    // Starts from the stored object, so its id and any other keys survive an edit of the three
    // columns.
    QJsonObject condition = a->conditions.at(row).toObject();
    condition.insert(QStringLiteral("field"), field);
    // The operator cell is free text, so a word that conditionOperators() does not list is stored
    // as "equal".
    condition.insert(QStringLiteral("operator"),
                     event_types::conditionOperators().contains(op) ? op : QStringLiteral("equal"));
    condition.insert(QStringLiteral("value"), value);
    // at() gave a copy, so the edited object has to be put back before saving.
    a->conditions.replace(row, condition);
    save();
}

} // namespace velmora
