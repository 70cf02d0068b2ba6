/*
 * Lists device templates in a table and edits one in a dialog. The list view requests rows, keeps
 * the records in table order and looks up the selected one by row index for every action. Editing
 * fetches the record by id, turns it into a DeviceTemplateForm and opens the editor, which reads
 * its widgets back into a form, validates it and sends it. Acceptance of the dialog, like the
 * reply to an action, leads back to reload, so the table follows the server rather than local
 * changes.
 */
#include "console/devices/device_template_views.h"

#include "api/ui/message_box.h"
#include "console/rest_gateway.h"
#include "console/view_kit.h"
#include "core/i18n/message_catalog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The list requests page 1 alone at this size; the search keyword is what narrows it.
constexpr int PAGE_SIZE = 100;
// Suggestions for both the type and the driver box. Both are editable, so other values can be
// typed or loaded.
const char *const DEVICE_TYPES[] = {"modbus_tcp", "modbus_rtu", "opc_ua", "mqtt", "siemens_s7", "virtual"};
const char *const DATA_TYPES[] = {"float", "int", "bool", "string"};
// The order has to match the header labels and the column count of 4 set in the editor's
// constructor.
enum TagColumn { TagName, TagAddress, TagType, TagUnit };

// Shared arguments for calls on one template: the id goes into the path, and silent is set because
// the callers show errors themselves.
OperationArgs forTemplate(const QString &id)
{
    OperationArgs args;
    args.path.insert(QStringLiteral("templateId"), id);
    args.silent = true;
    return args;
}

QString cellText(const QTableWidget *table, int row, int column)
{
    // item() is null for a cell that was never given an item, which reads here as empty text.
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

// Only the id is kept from the form as a value; the other edited values live in the widgets until
// form() collects them. An empty id means a new template, which decides the title here and the
// operation in submit().
DeviceTemplateEditor::DeviceTemplateEditor(RestGateway &gateway, DeviceTemplateForm form, QWidget *parent) :
    QDialog(parent),
    m_gateway(gateway),
    m_id(form.id)
{
    setObjectName(QStringLiteral("deviceTemplateEditor"));
    setWindowTitle(msg(m_id.isEmpty() ? QStringLiteral("system.deviceTemplates.editorCreate")
                                      : QStringLiteral("system.deviceTemplates.editorEdit")));
    auto *root = new QVBoxLayout(this);
    auto *rows = new QFormLayout;
    m_name = new QLineEdit(form.name, this);
    m_name->setMaxLength(100);
    rows->addRow(msg(QStringLiteral("system.deviceTemplates.name")) + QStringLiteral(" *"), m_name);
    m_type = new QComboBox(this);
    // In a box that is not editable, setCurrentText ignores text missing from the list, so a
    // stored type outside DEVICE_TYPES would be lost on the next save.
    m_type->setEditable(true);
    for (const char *t : DEVICE_TYPES)
        m_type->addItem(QLatin1String(t));
    // A template without a type starts as "virtual", whereas the driver below may stay empty.
    m_type->setCurrentText(form.deviceType.isEmpty() ? QStringLiteral("virtual") : form.deviceType);
    rows->addRow(msg(QStringLiteral("system.deviceTemplates.deviceType")), m_type);
    m_driver = new QComboBox(this);
    m_driver->setEditable(true);
    for (const char *t : DEVICE_TYPES)
        m_driver->addItem(QLatin1String(t));
    m_driver->setCurrentText(form.driver);
    rows->addRow(msg(QStringLiteral("system.devices.driver")), m_driver);
    m_description = new QLineEdit(form.description, this);
    rows->addRow(msg(QStringLiteral("system.deviceTemplates.description")), m_description);
    root->addLayout(rows);
    root->addWidget(new QLabel(msg(QStringLiteral("system.deviceTemplates.tags")), this));
    m_tags = new QTableWidget(0, 4, this);
    m_tags->setHorizontalHeaderLabels({msg(QStringLiteral("system.deviceTemplates.tagName")),
                                       msg(QStringLiteral("system.deviceTemplates.tagAddress")),
                                       msg(QStringLiteral("system.deviceTemplates.tagType")),
                                       msg(QStringLiteral("system.deviceTemplates.tagUnit"))});
    m_tags->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    root->addWidget(m_tags, 1);
    // Has to follow the creation of m_tags, since addTag writes to that table.
    for (const TemplateTag &t : form.tags)
        addTag(t);
    auto *tagButtons = new QHBoxLayout;
    auto *add = new QPushButton(msg(QStringLiteral("system.deviceTemplates.addTag")), this);
    // A default TemplateTag gives a blank row with the data type "float".
    connect(add, &QPushButton::clicked, this, [this] { addTag({}); });
    auto *remove = new QPushButton(msg(QStringLiteral("system.deviceTemplates.removeTag")), this);
    connect(remove, &QPushButton::clicked, this, [this] {
        // The current row is -1 when there is none, and then nothing is removed.
        const int row = m_tags->currentRow();
        if (row < 0)
            return;
        // The row and its entry in m_tagRest go together, because form() pairs them by index. With
        // rows A, B and C, removing row 1 moves C to row 1 and its remainder to index 1; dropping
        // only one of them would give C the members of B.
        m_tags->removeRow(row);
        m_tagRest.removeAt(row);
    });
    tagButtons->addWidget(add);
    tagButtons->addWidget(remove);
    tagButtons->addStretch();
    root->addLayout(tagButtons);
    m_error = view_kit::errorLabel(this);
    m_error->setObjectName(QStringLiteral("templateError"));
    root->addWidget(m_error);
    // Saving runs submit() and does not close the dialog by itself; that waits for a successful
    // reply.
    root->addWidget(view_kit::saveCancel(this, [this] { submit(); }));
    resize(640, 520);
}

// Appends one table row and one m_tagRest entry, keeping both the same length and in the same
// order. Any other code that inserts or sorts rows has to do the same to both.
void DeviceTemplateEditor::addTag(const TemplateTag &tag)
{
    const int row = m_tags->rowCount();
    m_tags->insertRow(row);
    m_tags->setItem(row, TagName, new QTableWidgetItem(tag.name));
    m_tags->setItem(row, TagAddress, new QTableWidgetItem(tag.address));
    // The type is a widget placed in the cell, not a table item, so form() reads it through
    // cellWidget() rather than cellText().
    auto *type = new QComboBox(m_tags);
    type->setEditable(true);
    for (const char *t : DATA_TYPES)
        type->addItem(QLatin1String(t));
    type->setCurrentText(tag.dataType);
    m_tags->setCellWidget(row, TagType, type);
    m_tags->setItem(row, TagUnit, new QTableWidgetItem(tag.unit));
    m_tagRest.append(tag.rest);
}

// Returns the text as typed, without trimming, which validate() and body() do for themselves. The
// version stays empty because the editor has no field for it and body() does not send it.
DeviceTemplateForm DeviceTemplateEditor::form() const
{
    DeviceTemplateForm f;
    f.id = m_id;
    f.name = m_name->text();
    f.deviceType = m_type->currentText();
    f.driver = m_driver->currentText();
    f.description = m_description->text();
    for (int row = 0; row < m_tags->rowCount(); ++row) {
        TemplateTag t;
        t.name = cellText(m_tags, row, TagName);
        t.address = cellText(m_tags, row, TagAddress);
        // If the cell holds no combo box, the tag keeps its default type "float".
        if (const auto *type = qobject_cast<QComboBox *>(m_tags->cellWidget(row, TagType)))
            t.dataType = type->currentText();
        t.unit = cellText(m_tags, row, TagUnit);
        // value() returns an empty object for an index out of range, where operator[] would need a
        // valid one.
        t.rest = m_tagRest.value(row);
        f.tags.append(t);
    }
    return f;
}

// Validates first, so a form with an empty name or an unnamed tag sends no request. Each failure,
// local or from the server, is written to the error label and leaves the dialog open with its
// input intact.
void DeviceTemplateEditor::submit()
{
    const DeviceTemplateForm f = form();
    if (const QString key = f.validate(); !key.isEmpty()) {
        m_error->setText(msg(key));
        return;
    }
    OperationArgs args = forTemplate(m_id);
    // A new template has no id yet, so the empty templateId that forTemplate put in the path is
    // removed.
    if (m_id.isEmpty())
        args.path.clear();
    args.json = f.body();
    m_gateway.call(m_id.isEmpty() ? api::templateApi::create : api::templateApi::update, args, this,
                   [this](const RestReply &reply) {
                       // accept() closes the dialog and emits accepted, which the list view has
                       // connected to its reload.
                       if (reply.ok)
                           accept();
                       else
                           m_error->setText(reply.message.isEmpty() ? msg(QStringLiteral("system.devices.failed"))
                                                                    : reply.message);
                   });
}

QString DeviceTemplateEditor::errorText() const
{
    return m_error->text();
}

// Builds the search field, action buttons, state label and table, then loads the first list. The
// create button opens an empty editor, while the others work on the selected row and do nothing
// without one.
DeviceTemplateListView::DeviceTemplateListView(std::unique_ptr<RestGateway> gateway, QWidget *parent) :
    QWidget(parent),
    m_gateway(std::move(gateway)),
    m_boxes(std::make_unique<MessageBoxService>(this, &msg))
{
    setObjectName(QStringLiteral("deviceTemplateListView"));
    auto *root = view_kit::viewRoot(this);
    auto *header = new QHBoxLayout;
    header->addWidget(view_kit::viewTitle(QStringLiteral("system.deviceTemplates.title"), this));
    header->addStretch();
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(msg(QStringLiteral("system.deviceTemplates.search")));
    m_search->setClearButtonEnabled(true);
    // The search runs on Enter, not on each keystroke.
    connect(m_search, &QLineEdit::returnPressed, this, &DeviceTemplateListView::reload);
    header->addWidget(m_search);
    root->addLayout(header);
    auto *actions = new QHBoxLayout;
    // Captures locals by reference, which is fine because it is called only within this
    // constructor. The slot fn is copied into the connection and must capture nothing but this.
    const auto action = [&](const char *key, auto fn) {
        auto *b = new QPushButton(msg(QLatin1String(key)), this);
        connect(b, &QPushButton::clicked, this, fn);
        actions->addWidget(b);
    };
    action("system.deviceTemplates.create", [this] { openEditor(true); });
    action("system.deviceTemplates.edit", [this] { openEditor(false); });
    action("system.deviceTemplates.clone", [this] { act(api::templateApi::clone); });
    action("system.deviceTemplates.publish", [this] { act(api::templateApi::publish); });
    action("system.deviceTemplates.deprecate", [this] { act(api::templateApi::deprecate); });
    action("system.deviceTemplates.delete", [this] { confirmDelete(); });
    actions->addStretch();
    root->addLayout(actions);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("templateState"));
    m_state->setAlignment(Qt::AlignCenter);
    root->addWidget(m_state);
    m_table = new QTableWidget(0, 5, this);
    m_table->setObjectName(QStringLiteral("templateTable"));
    m_table->setHorizontalHeaderLabels({msg(QStringLiteral("system.deviceTemplates.name")),
                                        msg(QStringLiteral("system.deviceTemplates.deviceType")),
                                        msg(QStringLiteral("system.deviceTemplates.version")),
                                        msg(QStringLiteral("system.deviceTemplates.status")),
                                        msg(QStringLiteral("system.deviceTemplates.description"))});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are read only, which leaves double click free to open the editor.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { openEditor(false); });
    root->addWidget(m_table, 1);
    // Comes last because it reads m_search and writes m_state, and its reply fills m_table.
    reload();
}

DeviceTemplateListView::~DeviceTemplateListView() = default;

void DeviceTemplateListView::reload()
{
    OperationArgs args;
    args.silent = true;
    args.query = {{QStringLiteral("page"), QStringLiteral("1")}, {QStringLiteral("pageSize"), QString::number(PAGE_SIZE)}};
    rest::addQuery(args, QStringLiteral("keyword"), m_search->text().trimmed());
    // Numbers the request so that only the latest one fills the table. If reload 2 is sent while 1
    // is under way, the reply to 1 is ignored whichever arrives first.
    const quint64 generation = ++m_generation;
    m_state->setText(msg(QStringLiteral("system.deviceTemplates.loading")));
    m_state->show();
    m_gateway->call(api::templateApi::list, args, this, [this, generation](const RestReply &reply) {
        if (generation == m_generation)
            show(reply);
    });
}

// Replaces the records and rows together, so that row n of the table is m_templates[n], the rule
// selected() depends on. The label shows one message, chosen in this order: offline, the server's
// text, a general load error, an empty list. With rows to show it is hidden.
void DeviceTemplateListView::show(const RestReply &reply)
{
    m_templates.clear();
    for (const QJsonValue &t : rest::listOf(reply.body))
        m_templates.append(t.toObject());
    QString state;
    if (!reply.ok)
        state = reply.offline ? msg(QStringLiteral("system.projects.offline"))
                              : (reply.message.isEmpty() ? msg(QStringLiteral("common.loadError")) : reply.message);
    else if (m_templates.isEmpty())
        state = msg(QStringLiteral("system.deviceTemplates.empty"));
    m_state->setText(state);
    m_state->setVisible(!state.isEmpty());
    m_table->setRowCount(int(m_templates.size()));
    for (int row = 0; row < m_templates.size(); ++row) {
        const QJsonObject &t = m_templates[row];
        int column = 0;
        // The members are in the order of the header labels; a new column needs a change in both
        // places and in the table's column count.
        for (const char *member : {"name", "deviceType", "version", "status", "description"})
            m_table->setItem(row, column++, new QTableWidgetItem(rest::text(t.value(QLatin1String(member)))));
    }
}

std::optional<QJsonObject> DeviceTemplateListView::selected() const
{
    const int row = m_table->currentRow();
    // The current row can outlast the selection, so both are checked, and the bounds test guards
    // the index into m_templates.
    if (row < 0 || row >= m_templates.size() || m_table->selectedItems().isEmpty())
        return std::nullopt;
    return m_templates[row];
}

void DeviceTemplateListView::selectRow(int row)
{
    m_table->selectRow(row);
}

// Common end of clone, publish, deprecate and delete. The box is skipped for a reply marked
// handled, and the list reloads after a failure as well, so the rows show the server's state
// either way.
void DeviceTemplateListView::done(const RestReply &reply)
{
    if (!reply.ok && !reply.handled)
        m_boxes->showError(reply.message.isEmpty() ? msg(QStringLiteral("system.devices.failed")) : reply.message, {});
    reload();
}

// Opens the editor empty for a new template; for an existing one it waits for the record requested
// by id. Editing without a selection does nothing.
void DeviceTemplateListView::openEditor(bool create)
{
    const std::optional<QJsonObject> record = create ? std::nullopt : selected();
    if (!create && !record)
        return;
    // The lambda holds only this, so the reply callback can keep its own copy. open() returns at
    // once, hence the editor lives on the heap and WA_DeleteOnClose frees it when it closes.
    const auto openWith = [this](const DeviceTemplateForm &form) {
        auto *editor = new DeviceTemplateEditor(*m_gateway, form, this);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        connect(editor, &QDialog::accepted, this, &DeviceTemplateListView::reload);
        editor->open();
    };
    if (create) {
        openWith({});
        return;
    }
    // The list may carry a summary only: the editor starts from the full record.
    m_gateway->call(api::templateApi::getById, forTemplate(rest::text(record->value(QStringLiteral("id")))), this,
                    [this, openWith, record](const RestReply &reply) {
                        if (!reply.ok && !reply.handled) {
                            m_boxes->showError(reply.message.isEmpty() ? msg(QStringLiteral("common.loadError"))
                                                                       : reply.message,
                                               {});
                            return;
                        }
                        openWith(DeviceTemplateForm::fromJson(reply.ok ? reply.data().toObject() : *record));
                    });
}

// Runs an operation that needs only the template id, such as clone, publish or deprecate. The
// selection is read at the time of the click.
void DeviceTemplateListView::act(OperationId operation)
{
    const std::optional<QJsonObject> record = selected();
    if (!record)
        return;
    OperationArgs args = forTemplate(rest::text(record->value(QStringLiteral("id"))));
    // Sends an empty JSON object as the body, since these operations carry no values.
    args.json = QJsonObject();
    m_gateway->call(operation, args, this, [this](const RestReply &reply) { done(reply); });
}

void DeviceTemplateListView::confirmDelete()
{
    const std::optional<QJsonObject> record = selected();
    if (!record)
        return;
    // The id is taken before the question is shown, so the answer applies to the template named in
    // it even if a reload or a new selection has changed the table meanwhile.
    const QString id = rest::text(record->value(QStringLiteral("id")));
    m_boxes->showConfirm(view_kit::text("system.deviceTemplates.deleteConfirm",
                                {{QStringLiteral("name"), record->value(QStringLiteral("name")).toString()}}),
                         [this, id](bool ok) {
                             if (ok)
                                 m_gateway->call(api::templateApi::delete_, forTemplate(id), this,
                                                 [this](const RestReply &reply) { done(reply); });
                         });
}

} // namespace velmora
