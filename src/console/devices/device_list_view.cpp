/*
 * Shows one project's devices as a paged table next to its group tree and runs the actions on the
 * selected device or group. Project, group, status, search and page choices go to the device
 * store, and the store's signals redraw the tree and the table from what it holds. Start-up is a
 * chain: the project list arrives, fills the project box, and the box's index change gives the
 * store its project and loads the template names. Actions read the current selection, ask first
 * where they delete or overwrite, and pass a callback that reports a failed reply.
 */
#include "console/devices/device_list_view.h"

#include "api/ui/message_box.h"
#include "console/devices/device_form.h"
#include "console/devices/device_form_dialog.h"
#include "console/devices/device_store.h"
#include "console/devices/group_dialog.h"
#include "console/projects/project_context.h"
#include "console/projects/project_format.h"
#include "console/projects/project_store.h"
#include "console/rest_gateway.h"
#include "console/view_kit.h"
#include "core/i18n/message_catalog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr int PROJECT_LIMIT = 100;
// Only page 1 is requested, so a template beyond this count shows its id in the table instead of
// its name.
constexpr int TEMPLATE_LIMIT = 1000;
// Raw values as the store gets them for filtering; the status box shows them through statusLabel.
const char *const STATUSES[] = {"offline", "connecting", "online", "degraded", "error"};

// key completes the message key of the header text and is not the name of a device field; hidden
// is only the starting state, which the header menu can change.
struct Column
{
    const char *key;
    bool hidden;
};
// The order must match the cells list in showDevices, because cells are placed by index. A column
// added, moved or removed here needs the same change there.
const Column COLUMNS[] = {
    {"code", false},        {"type", false},    {"status", false},  {"scanRate", true},
    {"offlinePeriod", true}, {"lastOnline", false}, {"lastData", false}, {"created", true},
    {"updated", false},     {"updatedBy", true}, {"driver", false},  {"template", false},
    {"templateVersion", false}, {"templateAppliedAt", false},
};

QString deviceLabel(const QJsonObject &d)
{
    const QString name = d.value(QStringLiteral("deviceName")).toString();
    return name.isEmpty() ? d.value(QStringLiteral("deviceCode")).toString() : name;
}

// Asks the catalog before translating, so a type with no text in the current locale appears as the
// server sent it rather than as a missing message.
QString typeLabel(const QString &type)
{
    const QString key = QStringLiteral("system.devices.deviceTypes.") + type;
    return MessageCatalog::instance().has(MessageCatalog::instance().getLocale(), key) ? msg(key) : type;
}

QString statusLabel(const QString &status)
{
    const QString key = QStringLiteral("system.devices.statuses.") + status;
    return MessageCatalog::instance().has(MessageCatalog::instance().getLocale(), key) ? msg(key) : status;
}

} // namespace

// Builds the widgets first and connects the stores last, because showGroups and showDevices write
// to the tree, the table, the state label and the pager, which have to exist by the time a signal
// arrives.
DeviceListView::DeviceListView(std::unique_ptr<RestGateway> gateway, ProjectContext &context, QWidget *parent) :
    QWidget(parent),
    m_gateway(std::move(gateway)),
    m_projects(new ProjectStore(*m_gateway, this)),
    m_store(new DeviceStore(*m_gateway, this)),
    m_context(context),
    m_boxes(std::make_unique<MessageBoxService>(this, &msg)),
    m_refresh(new QTimer(this))
{
    setObjectName(QStringLiteral("deviceListView"));
    auto *root = view_kit::viewRoot(this);
    auto *header = new QHBoxLayout;
    header->addWidget(view_kit::viewTitle(QStringLiteral("system.devices.title"), this));
    header->addStretch();
    header->addWidget(new QLabel(msg(QStringLiteral("system.devices.project")), this));
    m_projectBox = new QComboBox(this);
    m_projectBox->setMinimumWidth(200);
    // The item's data holds the project id and its text only the label. This handler is the one
    // place that sets the store's project, so showProjects has to make it run even when the index
    // stays the same.
    connect(m_projectBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_store->setProject(m_projectBox->itemData(i).toString());
        loadTemplateNames();
    });
    header->addWidget(m_projectBox);
    root->addLayout(header);

    auto *splitter = new QSplitter(this);
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(left);
    m_tree->setObjectName(QStringLiteral("deviceGroupTree"));
    m_tree->setHeaderHidden(true);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &DeviceListView::selectedGroupChanged);
    leftLayout->addWidget(m_tree, 1);
    auto *groupButtons = new QHBoxLayout;
    const auto groupButton = [&](const char *key, auto fn) {
        auto *b = new QPushButton(msg(QLatin1String(key)), left);
        connect(b, &QPushButton::clicked, this, fn);
        groupButtons->addWidget(b);
    };
    groupButton("system.devices.newGroup", [this] { openGroupDialog(true); });
    groupButton("system.devices.editGroup", [this] { openGroupDialog(false); });
    groupButton("system.devices.deleteGroup", [this] { deleteGroup(); });
    leftLayout->addLayout(groupButtons);

    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *filters = new QHBoxLayout;
    m_search = new QLineEdit(right);
    m_search->setPlaceholderText(msg(QStringLiteral("system.devices.searchPlaceholder")));
    m_search->setClearButtonEnabled(true);
    // Typing alone leaves the query as it is; the text reaches the store when Enter is pressed.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_store->setSearch(m_search->text()); });
    filters->addWidget(m_search, 1);
    m_status = new QComboBox(right);
    m_status->addItem(msg(QStringLiteral("system.devices.statusAll")), DeviceStore::ALL_STATUSES);
    for (const char *s : STATUSES)
        m_status->addItem(statusLabel(QLatin1String(s)), QLatin1String(s));
    // Connected after the items are in, since the first item added to an empty combo box changes
    // its index from -1 to 0 and would already call setStatus.
    connect(m_status, &QComboBox::currentIndexChanged, this,
            [this](int i) { m_store->setStatus(m_status->itemData(i).toString()); });
    filters->addWidget(m_status);
    rightLayout->addLayout(filters);

    auto *actions = new QHBoxLayout;
    const auto action = [&](const char *key, auto fn) {
        auto *b = new QPushButton(msg(QLatin1String(key)), right);
        connect(b, &QPushButton::clicked, this, fn);
        actions->addWidget(b);
        return b;
    };
    action("system.devices.create", [this] { openDeviceForm(true); })->setObjectName(QStringLiteral("deviceCreate"));
    action("system.devices.edit", [this] { openDeviceForm(false); });
    action("system.devices.move", [this] { moveSelected(); });
    action("system.devices.syncTemplate", [this] { syncSelected(); });
    action("system.devices.dataPanel", [this] { showData(); });
    action("system.devices.delete", [this] { confirmDelete(); });
    actions->addStretch();
    rightLayout->addLayout(actions);

    m_state = new QLabel(right);
    m_state->setObjectName(QStringLiteral("deviceState"));
    m_state->setAlignment(Qt::AlignCenter);
    rightLayout->addWidget(m_state);
    m_table = new QTableWidget(right);
    m_table->setObjectName(QStringLiteral("deviceTable"));
    m_table->setColumnCount(int(std::size(COLUMNS)));
    QStringList headers;
    for (const Column &c : COLUMNS)
        headers.append(msg(QStringLiteral("system.devices.columns.") + QLatin1String(c.key)));
    // This also creates the header items whose text the column menu reads.
    m_table->setHorizontalHeaderLabels(headers);
    for (int i = 0; i < int(std::size(COLUMNS)); ++i)
        m_table->setColumnHidden(i, COLUMNS[i].hidden);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu lists hidden columns too, or they could not be brought back. Each action gets its
    // check mark before toggled is connected, so building the menu changes no column. exec blocks
    // until the menu closes, which is why it can live on the stack.
    connect(m_table->horizontalHeader(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        for (int i = 0; i < m_table->columnCount(); ++i) {
            QAction *a = menu.addAction(m_table->horizontalHeaderItem(i)->text());
            a->setCheckable(true);
            a->setChecked(!m_table->isColumnHidden(i));
            connect(a, &QAction::toggled, this, [this, i](bool on) { m_table->setColumnHidden(i, !on); });
        }
        menu.exec(m_table->horizontalHeader()->mapToGlobal(at));
    });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { openDeviceForm(false); });
    rightLayout->addWidget(m_table, 1);

    auto *pager = new QHBoxLayout;
    pager->addStretch();
    m_prev = new QPushButton(msg(QStringLiteral("system.projects.prevPage")), right);
    m_pageLabel = new QLabel(right);
    m_next = new QPushButton(msg(QStringLiteral("system.projects.nextPage")), right);
    // No range check here: showDevices disables the previous button on page 1 and the next button
    // on the last page.
    connect(m_prev, &QPushButton::clicked, this, [this] { m_store->setPage(m_store->query().page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { m_store->setPage(m_store->query().page + 1); });
    pager->addWidget(m_prev);
    pager->addWidget(m_pageLabel);
    pager->addWidget(m_next);
    pager->addWidget(new QLabel(msg(QStringLiteral("system.devices.pageSize")), right));
    m_pageSize = new QComboBox(right);
    for (int size : {10, 20, 50, 100})
        m_pageSize->addItem(QString::number(size), size);
    // Index 1 is 20 rows. It is set before the signal is connected, so the store does not hear of
    // it; the store's own starting page size has to agree with this entry for the box to be right.
    m_pageSize->setCurrentIndex(1);
    connect(m_pageSize, &QComboBox::currentIndexChanged, this,
            [this](int i) { m_store->setPageSize(m_pageSize->itemData(i).toInt()); });
    pager->addWidget(m_pageSize);
    rightLayout->addLayout(pager);
    splitter->addWidget(left);
    splitter->addWidget(right);
    // Index 1 is the right pane; the group tree keeps stretch factor 0, so extra width goes to the
    // table side.
    splitter->setStretchFactor(1, 3);
    root->addWidget(splitter, 1);

    m_refresh->setInterval(REFRESH_INTERVAL_MS);
    // The timer is only set up here; showEvent starts it and hideEvent stops it.
    connect(m_refresh, &QTimer::timeout, this, [this] { m_store->fetchDevices(true); });
    connect(m_projects, &ProjectStore::changed, this, &DeviceListView::showProjects);
    connect(m_store, &DeviceStore::devicesChanged, this, &DeviceListView::showDevices);
    connect(m_store, &DeviceStore::groupsChanged, this, &DeviceListView::showGroups);
    m_projects->fetchProjects(1, PROJECT_LIMIT, std::nullopt, true);
    // Both draw once without waiting for a reply, so the root item of the tree and the pager text
    // are there from the start.
    showGroups();
    showDevices();
}

// The stores are children of this widget, and QWidget's destructor would delete them only after
// the members, the gateway among them, are gone. They hold a reference to the gateway, so they go
// first; a deleted child leaves its parent's list and is not deleted twice.
DeviceListView::~DeviceListView()
{
    delete m_store;
    delete m_projects;
}

// Polls only while the view is visible. start begins a full interval, so the first refresh comes
// REFRESH_INTERVAL_MS after showing, not at once.
void DeviceListView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_refresh->start();
}

void DeviceListView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_refresh->stop();
}

void DeviceListView::showProjects()
{
    // The signal may also come while a fetch is running; the box keeps its entries until the
    // result is in.
    if (m_projects->loading())
        return;
    {
        // Without the blocker, clear and the first addItem would emit index changes and send the
        // store to an empty id and then to the first project, before the preferred one is known.
        const QSignalBlocker block(m_projectBox);
        m_projectBox->clear();
        for (const QJsonObject &p : m_projects->projects())
            m_projectBox->addItem(project_record::name(p).isEmpty() ? project_record::id(p) : project_record::name(p),
                                  project_record::id(p));
    }
    // With no projects the state label tells a failed fetch from an empty list: the store's error
    // wins if there is one.
    if (m_projects->projects().isEmpty()) {
        m_state->setText(m_projects->error().isEmpty() ? msg(QStringLiteral("system.devices.noProject"))
                                                       : m_projects->error());
        return;
    }
    m_context.loadDefault(this, [this](const QString &) {
        QString wanted = m_context.resolvePreferredProjectId(m_projects->projects());
        const int index = wanted.isEmpty() ? 0 : m_projectBox->findData(wanted);
        // Filling the box has already put it at index 0, silently. If the wanted project is entry
        // 0, setCurrentIndex(0) would emit nothing and no devices would load, so the signal is
        // emitted by hand; for entry 2 the index really changes and the box emits it itself.
        if (m_projectBox->currentIndex() == index)
            emit m_projectBox->currentIndexChanged(index);
        else
            m_projectBox->setCurrentIndex(index);
    });
}

// Device records carry only a templateId, so the names are fetched separately and the table is
// redrawn when they arrive. Until then, and for ids not in the reply, the cell shows the id.
void DeviceListView::loadTemplateNames()
{
    OperationArgs args;
    args.silent = true;
    args.query = {{QStringLiteral("page"), QStringLiteral("1")},
                  {QStringLiteral("pageSize"), QString::number(TEMPLATE_LIMIT)}};
    m_gateway->call(api::templateApi::list, args, this, [this](const RestReply &reply) {
        // A failed reply keeps the names already known; the map is cleared only when there is a
        // new list to fill it.
        if (!reply.ok)
            return;
        m_templateNames.clear();
        for (const QJsonValue &t : rest::listOf(reply.body))
            m_templateNames.insert(rest::text(t.toObject().value(QStringLiteral("id"))),
                                   t.toObject().value(QStringLiteral("name")).toString());
        showDevices();
    });
}

void DeviceListView::showGroups()
{
    // Has to be read before clear removes the items, so that the same group can be made current
    // again at the end.
    const QString selected = selectedGroupId();
    // Rebuilding changes the current item several times; unblocked, selectedGroupChanged would
    // take these for choices of the user and change the store's group filter.
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    auto *all = new QTreeWidgetItem(m_tree, {msg(QStringLiteral("system.devices.allDevices"))});
    // The root carries an empty id, which is also what selectedGroupId returns when nothing is
    // current. Both mean no particular group.
    all->setData(0, Qt::UserRole, QString());
    QHash<QString, QTreeWidgetItem *> items;
    for (const DeviceGroupTree::Row &r : m_store->groups().rows()) {
        // rows lists a parent before its children, so the parent's item is already in the map.
        // Top-level groups have an empty parentId, which is never a key, and hang under the root
        // item.
        QTreeWidgetItem *parentItem = items.value(r.group.parentId, all);
        auto *item = new QTreeWidgetItem(parentItem, {r.group.name});
        item->setData(0, Qt::UserRole, r.group.id);
        item->setToolTip(0, r.group.description);
        items.insert(r.group.id, item);
    }
    m_tree->expandAll();
    m_tree->setCurrentItem(items.value(selected, all));
}

QString DeviceListView::selectedGroupId() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

void DeviceListView::selectedGroupChanged()
{
    // Skips the store when the item stands for the group it already filters by.
    if (selectedGroupId() != m_store->query().groupId)
        m_store->setGroup(selectedGroupId());
}

void DeviceListView::showDevices()
{
    QString state;
    // The first match wins. Loading counts only while there are no rows, so the periodic refresh
    // does not flash a message above a filled table. Without a project, a fetch or an error the
    // text stays empty and the label is hidden.
    if (m_store->loading() && m_store->devices().isEmpty())
        state = msg(QStringLiteral("system.devices.loading"));
    else if (m_store->offline())
        state = msg(QStringLiteral("system.devices.offline"));
    else if (!m_store->error().isEmpty())
        state = m_store->error();
    else if (!m_store->projectId().isEmpty() && m_store->devices().isEmpty())
        state = msg(QStringLiteral("system.devices.empty"));
    m_state->setText(state);
    m_state->setVisible(!state.isEmpty());

    const QList<QJsonObject> &devices = m_store->devices();
    m_table->setRowCount(int(devices.size()));
    // Row n of the table is entry n of the store's list, and selectedDevice depends on that.
    // Sorting inside the table widget would make actions hit the wrong device.
    for (int row = 0; row < devices.size(); ++row) {
        const QJsonObject &d = devices[row];
        const auto str = [&](const char *key) { return rest::text(d.value(QLatin1String(key))); };
        const auto when = [&](const char *key) {
            const QString t = project_format::manageDate(d.value(QLatin1String(key)));
            // manageDate marks a missing date with a long dash; the other empty cells here use a
            // plain hyphen, so dates are brought in line.
            return t == QStringLiteral("—") ? QStringLiteral("-") : t;
        };
        const QString templateId = str("templateId");
        // Same order as COLUMNS. The first cell holds the label and the code on two lines, which
        // is why the row heights are fitted after filling. A device without a type shows its
        // driver in the type column.
        const QStringList cells{
            deviceLabel(d) + QStringLiteral("\n") + str("deviceCode"),
            typeLabel(str("type").isEmpty() ? str("driver") : str("type")),
            statusLabel(str("status")),
            device_text::period(d.value(QStringLiteral("scanRate"))),
            device_text::period(d.value(QStringLiteral("offlinePeriod"))),
            when("lastOnlineAt"),
            when("lastDataAt"),
            when("createdAt"),
            when("updatedAt"),
            str("updatedBy"),
            str("driver"),
            templateId.isEmpty() ? QStringLiteral("-") : m_templateNames.value(templateId, templateId),
            str("templateVersion"),
            when("templateAppliedAt"),
        };
        // setItem takes ownership of the new item and deletes the one it replaces, so repeated
        // redraws do not pile up items.
        for (int c = 0; c < cells.size(); ++c)
            m_table->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    m_table->resizeRowsToContents();
    const auto &q = m_store->query();
    // With no results totalPages may be 0; the label then still gives 1 as the page count, while
    // the next button compares with the raw number and stays disabled.
    m_pageLabel->setText(view_kit::text("system.devices.pageOf", {{QStringLiteral("page"), QString::number(q.page)},
                                                          {QStringLiteral("pages"), QString::number(std::max(1, m_store->totalPages()))},
                                                          {QStringLiteral("total"), QString::number(m_store->total())}}));
    m_prev->setEnabled(q.page > 1);
    m_next->setEnabled(q.page < m_store->totalPages());
}

// Returns a copy, so callers can keep it while a refresh replaces the store's list. The current
// row alone is not enough: a cell can stay current with nothing selected, and the row can lie past
// the end of a shorter list.
std::optional<QJsonObject> DeviceListView::selectedDevice() const
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_store->devices().size() || m_table->selectedItems().isEmpty())
        return std::nullopt;
    return m_store->devices()[row];
}

void DeviceListView::selectDevice(int row)
{
    m_table->selectRow(row);
}

// A reply marked handled shows nothing here, which avoids a second message. Otherwise the server's
// own text comes before the fallback.
void DeviceListView::fail(const RestReply &reply, const QString &fallbackKey)
{
    if (!reply.handled)
        m_boxes->showError(reply.message.isEmpty() ? msg(fallbackKey) : reply.message, {});
}

void DeviceListView::openDeviceForm(bool create)
{
    if (m_store->projectId().isEmpty()) {
        m_boxes->showError(msg(QStringLiteral("system.devices.errorNoProject")), {});
        return;
    }
    const std::optional<QJsonObject> device = create ? std::nullopt : selectedDevice();
    if (!create && !device)
        return;
    // A new device starts in the group selected in the tree, or in none when the root is selected;
    // an edit starts from the copied record.
    auto *dialog = new DeviceFormDialog(*m_store, *m_gateway,
                                        create ? DeviceForm::create(selectedGroupId()) : DeviceForm::edit(*device), this);
    // open returns at once and nobody here keeps the pointer, so the dialog has to delete itself
    // on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void DeviceListView::confirmDelete()
{
    const std::optional<QJsonObject> device = selectedDevice();
    if (!device)
        return;
    // Taken now, so the deletion hits the device named in the question even if the selection or
    // the list changes before the answer.
    const QString id = rest::text(device->value(QStringLiteral("id")));
    m_boxes->showConfirm(view_kit::text("system.devices.deleteConfirm", {{QStringLiteral("name"), deviceLabel(*device)}}),
                         [this, id](bool ok) {
                             if (ok)
                                 m_store->deleteDevice(id, [this](const RestReply &r) {
                                     if (!r.ok)
                                         fail(r, QStringLiteral("system.devices.failed"));
                                 });
                         });
}

void DeviceListView::moveSelected()
{
    const std::optional<QJsonObject> device = selectedDevice();
    if (!device)
        return;
    // labels and ids run in parallel: entry 0 is the ungrouped choice with an empty id, then come
    // the groups in tree order.
    QStringList labels{msg(QStringLiteral("system.devices.ungrouped"))};
    QStringList ids{QString()};
    for (const DeviceGroupTree::Row &r : m_store->groups().rows()) {
        // Two spaces for each level show the nesting, so a group at depth 2 is indented by four.
        labels.append(QString(r.depth * 2, u' ') + r.group.name);
        ids.append(r.group.id);
    }
    bool ok = false;
    const QString current = rest::text(device->value(QStringLiteral("groupId")));
    // Preselects the device's present group. If its id is not in the list, indexOf gives -1 and
    // max turns that into 0, the ungrouped entry. ok stays false when the user cancels, and
    // nothing is moved.
    const QString chosen = QInputDialog::getItem(this, msg(QStringLiteral("system.devices.moveTitle")),
                                                 view_kit::text("system.devices.moveTo", {{QStringLiteral("name"), deviceLabel(*device)}}),
                                                 labels, std::max(0, int(ids.indexOf(current))), false, &ok);
    if (!ok)
        return;
    m_store->moveDevice(rest::text(device->value(QStringLiteral("id"))), ids.value(labels.indexOf(chosen)),
                        [this](const RestReply &r) {
                            if (r.ok)
                                m_boxes->showSuccess(msg(QStringLiteral("system.devices.moveSuccess")));
                            else
                                fail(r, QStringLiteral("system.devices.failed"));
                        });
}

void DeviceListView::syncSelected()
{
    const std::optional<QJsonObject> device = selectedDevice();
    // A device without a template has nothing to sync, so the action ends silently.
    if (!device || rest::text(device->value(QStringLiteral("templateId"))).isEmpty())
        return;
    const QJsonObject d = *device;
    m_boxes->showConfirm(view_kit::text("system.devices.syncTemplateConfirm", {{QStringLiteral("name"), deviceLabel(d)}}),
                         [this, d](bool ok) {
                             if (!ok)
                                 return;
                             // Set only after the user agrees, and undone first thing in the reply
                             // callback, so success and failure both restore the cursor.
                             setCursor(Qt::BusyCursor);
                             m_store->syncTemplate(d, [this](const RestReply &r) {
                                 unsetCursor();
                                 if (r.ok) {
                                     m_boxes->showSuccess(msg(QStringLiteral("system.devices.syncTemplateSuccess")));
                                     // Apart from refreshing the names, a good reply here also
                                     // redraws the table.
                                     loadTemplateNames();
                                 } else {
                                     fail(r, QStringLiteral("system.devices.syncTemplateFailed"));
                                 }
                             });
                         });
}

void DeviceListView::showData()
{
    const std::optional<QJsonObject> device = selectedDevice();
    if (!device)
        return;
    OperationArgs args;
    args.path.insert(QStringLiteral("projectId"), m_store->projectId());
    args.path.insert(QStringLiteral("deviceId"), rest::text(device->value(QStringLiteral("id"))));
    args.silent = true;
    // Captured by the callback, so the title names the device that was asked for even if another
    // is selected by the time the reply comes.
    const QString name = deviceLabel(*device);
    m_gateway->call(api::deviceApi::getLatestData, args, this, [this, name](const RestReply &reply) {
        if (!reply.ok) {
            fail(reply, QStringLiteral("common.loadError"));
            return;
        }
        auto *panel = new QDialog(this);
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->setWindowTitle(view_kit::text("system.devices.dataTitle", {{QStringLiteral("name"), name}}));
        auto *layout = new QVBoxLayout(panel);
        auto *table = new QTableWidget(panel);
        table->setColumnCount(3);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        const QJsonValue data = reply.data();
        // Brings both reply shapes to pairs of tag id and record. An object is keyed by tag id,
        // and a bare value gets wrapped: {"t1": 5} becomes t1 with {"value": 5} and shows as t1,
        // 5, N/A. An array has records that carry their own tagId.
        QList<QPair<QString, QJsonObject>> rows;
        if (data.isObject()) {
            const QJsonObject map = data.toObject();
            for (auto it = map.begin(); it != map.end(); ++it)
                rows.append({it.key(), it->isObject() ? it->toObject() : QJsonObject{{QStringLiteral("value"), *it}}});
        } else {
            for (const QJsonValue &v : data.toArray())
                rows.append({rest::text(v.toObject().value(QStringLiteral("tagId"))), v.toObject()});
        }
        table->setRowCount(int(rows.size()));
        for (int i = 0; i < rows.size(); ++i) {
            const QJsonValue value = rows[i].second.value(QStringLiteral("value"));
            table->setItem(i, 0, new QTableWidgetItem(rows[i].first));
            // Goes through QVariant because QJsonValue's toString gives an empty string for
            // numbers and booleans. 0 and false are shown as values; only null or a missing value
            // becomes a hyphen.
            table->setItem(i, 1, new QTableWidgetItem(value.isNull() || value.isUndefined() ? QStringLiteral("-")
                                                                                            : value.toVariant().toString()));
            table->setItem(i, 2, new QTableWidgetItem(rows[i].second.value(QStringLiteral("quality")).toString(QStringLiteral("N/A"))));
        }
        layout->addWidget(rows.isEmpty() ? static_cast<QWidget *>(new QLabel(msg(QStringLiteral("system.devices.dataEmpty")), panel))
                                         : table);
        auto *close = new QDialogButtonBox(QDialogButtonBox::Close, panel);
        // The Close button has the reject role, so the box emits rejected; reject then closes the
        // panel, which deletes it.
        connect(close, &QDialogButtonBox::rejected, panel, &QDialog::reject);
        layout->addWidget(close);
        panel->resize(480, 360);
        panel->open();
    });
}

void DeviceListView::openGroupDialog(bool create)
{
    DeviceGroup group;
    const QString selected = selectedGroupId();
    if (create) {
        // A new group goes under the selected one, or to the top level when the root is selected,
        // as its id is empty.
        group.parentId = selected;
    } else {
        const DeviceGroup *found = m_store->groups().find(selected);
        if (!found)
            return;
        // Copied because find points into the store's list, which a later fetch may replace while
        // the dialog is open. With the root selected nothing is found and no dialog opens.
        group = *found;
    }
    auto *dialog = new GroupDialog(*m_store, group, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void DeviceListView::deleteGroup()
{
    const DeviceGroup *group = m_store->groups().find(selectedGroupId());
    if (!group)
        return;
    QString question = view_kit::text("system.devices.deleteGroupConfirm", {{QStringLiteral("name"), group->name}});
    // The extra line appears only when the group itself counts devices; those of its subgroups are
    // not added up.
    if (group->deviceCount > 0)
        question += u'\n' + view_kit::text("system.devices.deleteGroupWithDevices", {{QStringLiteral("n"), QString::number(group->deviceCount)}});
    // The callback runs later, when the group pointer may no longer be valid, so it keeps the id
    // alone.
    const QString id = group->id;
    m_boxes->showConfirm(question, [this, id](bool ok) {
        if (ok)
            removeGroup(id, false);
    });
}

// Runs at most twice for one deletion. The first call passes false; if the server asks for
// confirmation and the user agrees, the second passes true. Should that one be asked again, the
// !confirmed test stops another round, and a reply that is not ok goes to fail.
void DeviceListView::removeGroup(const QString &groupId, bool confirmed)
{
    m_store->deleteGroup(groupId, confirmed, [this, groupId, confirmed](const RestReply &r) {
        // The server names the devices that go with the group; only an agreement to that list deletes them.
        if (r.needsConfirmation() && !confirmed) {
            m_boxes->showConfirm(r.messageWithDetails(), [this, groupId](bool ok) {
                if (ok)
                    removeGroup(groupId, true);
            });
        } else if (!r.ok) {
            fail(r, QStringLiteral("system.devices.failed"));
        }
    });
}

} // namespace velmora
