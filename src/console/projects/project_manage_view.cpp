/*
 * Shows one project on three tabs: its record with an editable version, a diagnosis with repair,
 * and archive export and import. The constructor builds all widgets and then loads the record;
 * each action sends a request through the gateway or the store and writes the outcome to a label
 * in its reply callback. m_record and m_users hold the last data received, and showRecord redraws
 * the info tab from them whenever either changes. Repair ends by running the diagnosis, and a
 * successful import ends by loading the record again, so the tabs follow what the server now
 * holds.
 */
#include "console/projects/project_manage_view.h"

#include "api/ui/message_box.h"
#include "console/projects/project_format.h"
#include "console/projects/project_manage_model.h"
#include "console/projects/project_store.h"
#include "console/rest_gateway.h"
#include "console/view_kit.h"
#include "core/i18n/message_catalog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

// 536,870,912 bytes; a file of exactly this size is still accepted. The limit matters because an
// import holds the whole archive in memory.
constexpr qint64 IMPORT_MAX_BYTES = 512LL * 1024 * 1024;

QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

} // namespace

// The store is built on *m_gateway, so m_gateway has to be declared before m_store in the class:
// members are initialised in declaration order, whatever the order written here.
ProjectManageView::ProjectManageView(std::unique_ptr<RestGateway> gateway, const QString &projectId, Hooks hooks,
                                     QWidget *parent) :
    QWidget(parent),
    m_gateway(std::move(gateway)),
    m_store(new ProjectStore(*m_gateway, this)),
    m_projectId(projectId),
    m_hooks(std::move(hooks)),
    m_boxes(std::make_unique<MessageBoxService>(this, &msg))
{
    setObjectName(QStringLiteral("projectManageView"));
    auto *root = view_kit::viewRoot(this);
    auto *header = new QHBoxLayout;
    auto *back = new QPushButton(msg(QStringLiteral("system.projectManage.back")), this);
    connect(back, &QPushButton::clicked, this, [this] {
        // The hooks are optional. Calling an empty std::function throws, so each is tested before
        // use; without this one the button does nothing.
        if (m_hooks.navigate)
            m_hooks.navigate(QStringLiteral("/system/projects"));
    });
    header->addWidget(back);
    m_title = view_kit::viewTitle(QStringLiteral("system.projectManage.title"), this);
    header->addWidget(m_title, 1);
    root->addLayout(header);
    auto *errorRow = new QHBoxLayout;
    m_loadError = view_kit::errorLabel(this);
    m_loadError->setObjectName(QStringLiteral("manageLoadError"));
    errorRow->addWidget(m_loadError, 1);
    m_retry = new QPushButton(msg(QStringLiteral("system.projectManage.retry")), this);
    connect(m_retry, &QPushButton::clicked, this, &ProjectManageView::reload);
    errorRow->addWidget(m_retry);
    root->addLayout(errorRow);
    m_tabs = new QTabWidget(this);
    auto *info = new QWidget(m_tabs);
    auto *diagnosis = new QWidget(m_tabs);
    auto *transfer = new QWidget(m_tabs);
    buildInfoTab(info);
    buildDiagnosisTab(diagnosis);
    buildTransferTab(transfer);
    m_tabs->addTab(info, msg(QStringLiteral("system.projectManage.tabInfo")));
    m_tabs->addTab(diagnosis, msg(QStringLiteral("system.projectManage.tabDiagnose")));
    m_tabs->addTab(transfer, msg(QStringLiteral("system.projectManage.tabTransfer")));
    root->addWidget(m_tabs, 1);
    // Has to come last: reload writes to the error label and the retry button at once, and its
    // reply fills the form and version field that buildInfoTab creates.
    reload();
}

ProjectManageView::~ProjectManageView()
{
    // The store works on a reference to *m_gateway. Left to the parent-child cleanup, it would be
    // deleted by the QWidget destructor, which runs after the members, and so the gateway, are
    // gone. Deleting it here keeps the order right.
    delete m_store;
}

// Creates the empty form that showRecord fills, and below it the version row. The version field
// stays outside m_info because showRecord removes all rows of that form on each redraw, which
// would destroy the field and what is being typed in it.
void ProjectManageView::buildInfoTab(QWidget *tab)
{
    auto *layout = new QVBoxLayout(tab);
    m_info = new QFormLayout;
    layout->addLayout(m_info);
    auto *versionRow = new QHBoxLayout;
    m_version = new QLineEdit(tab);
    m_version->setObjectName(QStringLiteral("manageVersion"));
    // The length is limited here, in the field; saveVersion checks only for empty and unchanged
    // text.
    m_version->setMaxLength(ProjectForm::VERSION_LIMIT);
    versionRow->addWidget(new QLabel(msg(QStringLiteral("system.projects.version")), tab));
    versionRow->addWidget(m_version);
    auto *save = new QPushButton(msg(QStringLiteral("system.projects.save")), tab);
    connect(save, &QPushButton::clicked, this, [this] { saveVersion(m_version->text()); });
    connect(m_version, &QLineEdit::returnPressed, this, [this] { saveVersion(m_version->text()); });
    versionRow->addWidget(save);
    m_versionMessage = new QLabel(tab);
    versionRow->addWidget(m_versionMessage, 1);
    layout->addLayout(versionRow);
    layout->addStretch();
}

void ProjectManageView::buildDiagnosisTab(QWidget *tab)
{
    auto *layout = new QVBoxLayout(tab);
    auto *buttons = new QHBoxLayout;
    auto *run = new QPushButton(msg(QStringLiteral("system.projectManage.runDiagnose")), tab);
    connect(run, &QPushButton::clicked, this, &ProjectManageView::runDiagnosis);
    auto *repair = new QPushButton(msg(QStringLiteral("system.projects.repairAll")), tab);
    connect(repair, &QPushButton::clicked, this, &ProjectManageView::repairAll);
    buttons->addWidget(run);
    buttons->addWidget(repair);
    buttons->addStretch();
    layout->addLayout(buttons);
    m_diagnosis = new QLabel(tab);
    m_diagnosis->setObjectName(QStringLiteral("manageDiagnosis"));
    // The text holds server messages and is laid out with line breaks and leading spaces. As plain
    // text, markup in a message is shown literally and the layout is kept.
    m_diagnosis->setTextFormat(Qt::PlainText);
    m_diagnosis->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_diagnosis->setWordWrap(true);
    layout->addWidget(m_diagnosis, 1);
}

void ProjectManageView::buildTransferTab(QWidget *tab)
{
    auto *layout = new QVBoxLayout(tab);
    auto *exportRow = new QHBoxLayout;
    m_includePages = new QCheckBox(msg(QStringLiteral("system.projectManage.includePages")), tab);
    m_includeDb = new QCheckBox(msg(QStringLiteral("system.projectManage.includeProjectDb")), tab);
    // Both boxes start checked, so the project export works without further choice. They apply to
    // that button only; the pages export ignores them.
    m_includePages->setChecked(true);
    m_includeDb->setChecked(true);
    auto *exportProject = new QPushButton(msg(QStringLiteral("system.projectManage.exportProject")), tab);
    connect(exportProject, &QPushButton::clicked, this, [this] { exportArchive(false); });
    auto *exportPages = new QPushButton(msg(QStringLiteral("system.projectManage.exportPages")), tab);
    connect(exportPages, &QPushButton::clicked, this, [this] { exportArchive(true); });
    exportRow->addWidget(m_includePages);
    exportRow->addWidget(m_includeDb);
    exportRow->addWidget(exportProject);
    exportRow->addWidget(exportPages);
    exportRow->addStretch();
    layout->addLayout(exportRow);
    auto *importRow = new QHBoxLayout;
    importRow->addWidget(new QLabel(msg(QStringLiteral("system.projectManage.importType")), tab));
    m_importType = new QComboBox(tab);
    // The order of the two entries matters: the import button takes index 1 to mean pages only, so
    // a new entry must not move it.
    m_importType->addItem(msg(QStringLiteral("system.projectManage.importAll")));
    m_importType->addItem(msg(QStringLiteral("system.projectManage.importPages")));
    importRow->addWidget(m_importType);
    auto *choose = new QPushButton(msg(QStringLiteral("system.projectManage.importChoose")), tab);
    connect(choose, &QPushButton::clicked, this, [this] { importArchive(m_importType->currentIndex() == 1); });
    importRow->addWidget(choose);
    importRow->addStretch();
    layout->addLayout(importRow);
    m_result = new QLabel(tab);
    m_result->setObjectName(QStringLiteral("manageResult"));
    m_result->setWordWrap(true);
    layout->addWidget(m_result);
    layout->addStretch();
}

// Loads in two steps. The record is shown as soon as it arrives, with user ids where names are not
// known yet; then the user list is fetched and the record drawn again with names. It runs at
// construction, on retry and after an import.
void ProjectManageView::reload()
{
    // Clears the traces of an earlier failure first, so that the retry button is visible only
    // after the latest load has failed.
    m_loadError->clear();
    m_retry->hide();
    OperationArgs args;
    args.path.insert(QStringLiteral("projectId"), m_projectId);
    args.silent = true;
    m_gateway->call(api::projectApi::getManageInfo, args, this, [this](const RestReply &reply) {
        if (!reply.ok) {
            m_loadError->setText(reply.message.isEmpty() ? msg(QStringLiteral("system.errors.fetchProjectFailed"))
                                                         : reply.message);
            m_retry->show();
            return;
        }
        m_record = project_manage::manageRecord(reply.data());
        showRecord();
        OperationArgs none;
        none.silent = true;
        m_gateway->call(api::userApi::list, none, this, [this](const RestReply &users) {
            // The users only improve the labels, so a failure here is not reported: the record
            // stays as drawn, with ids or with names from a list loaded earlier.
            if (!users.ok)
                return;
            m_users = rest::listOf(users.body);
            showRecord();
        });
    });
}

// Rebuilds the whole info tab from m_record and m_users. It sends no request, so it can be called
// after any change to either of them.
void ProjectManageView::showRecord()
{
    // Going through QVariant turns numbers into text as well, so a longitude stored as 116.5 gives
    // "116.5". A missing member gives an empty string.
    const auto str = [this](const char *key) { return m_record.value(QLatin1String(key)).toVariant().toString(); };
    m_title->setText(project_record::name(m_record).isEmpty() ? m_projectId
                                                               : project_record::name(m_record) + QStringLiteral(" · ")
                                                                     + m_projectId);
    // removeRow also deletes the widgets and nested layouts of the row, so repeated redraws do not
    // pile up old labels and buttons.
    while (m_info->rowCount() > 0)
        m_info->removeRow(0);
    const auto section = [this](const char *key) {
        auto *label = new QLabel(msg(QLatin1String(key)), this);
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        m_info->addRow(label);
    };
    const auto row = [this](const char *key, const QString &value, bool copy = false, const QString &tip = {}) {
        auto *line = new QHBoxLayout;
        auto *v = new QLabel(value, this);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->setToolTip(tip);
        line->addWidget(v, 1);
        if (copy) {
            auto *button = new QPushButton(msg(QStringLiteral("system.projectManage.copy")), this);
            // The value is captured by copy, since the button is clicked long after this function
            // has returned.
            connect(button, &QPushButton::clicked, this, [value] { QApplication::clipboard()->setText(value); });
            line->addWidget(button);
        }
        m_info->addRow(msg(QLatin1String(key)), line);
    };
    section("system.projectManage.identity");
    row("system.projectManage.code", orDash(project_record::id(m_record)), true);
    // The copy button takes the text as shown, so it is offered only when there is an id;
    // otherwise it would put the dash on the clipboard.
    row("system.projectManage.tenantId", orDash(str("tenantId")), !str("tenantId").isEmpty());
    section("system.projectManage.basic");
    row("system.projects.name", orDash(project_record::name(m_record)));
    row("system.projects.owner", orDash(str("owner")));
    row("system.projects.address", orDash(str("address")));
    // One row holds the pair, such as "116.5, 39.9". Longitude decides: when it is empty, a single
    // dash stands for both.
    row("system.projects.longitude",
        str("longitude").isEmpty() ? QStringLiteral("—") : str("longitude") + QStringLiteral(", ") + str("latitude"));
    row("system.projects.description", orDash(str("description")));
    section("system.projectManage.storage");
    row("system.projectManage.dbMode", orDash(str("dbMode")));
    // The tooltip carries the path exactly as the record has it, next to the form that managePath
    // gives it for the row.
    row("system.projectManage.projectPath", project_format::managePath(str("projectPath")), false, str("projectPath"));
    row("system.projectManage.databasePath",
        project_format::managePath(str("databasePath")) + QStringLiteral("  ")
            + project_format::manageSize(m_record.value(QStringLiteral("dbSize"))),
        false, str("databasePath"));
    row("system.projectManage.rtdbPath",
        project_format::managePath(str("rtdbPath")) + QStringLiteral("  ")
            + project_format::manageSize(m_record.value(QStringLiteral("rtdbSize"))),
        false, str("rtdbPath"));
    row("system.projectManage.pageCount", QString::number(m_record.value(QStringLiteral("pageCount")).toInt()));
    section("system.projectManage.times");
    // Joins a time and the user behind it. The user goes through userLabel, so before the list has
    // arrived the id appears, and a record without a user shows "—".
    const auto when = [this](const char *time, const char *user) -> QString {
        return project_format::manageDate(m_record.value(QLatin1String(time))) + QStringLiteral("  ")
               + view_kit::text("system.projectManage.by",
                        {{QStringLiteral("user"),
                          project_manage::userLabel(m_record.value(QLatin1String(user)), m_users)}});
    };
    row("system.projectManage.createdAt", when("createdAt", "createdBy"));
    row("system.projectManage.updatedAt", when("updatedAt", "updatedBy"));
    // A redraw can come from a late reply while someone is typing, so a focused field is left
    // alone. The "1.0.0" is for display only and is not put into m_record.
    if (!m_version->hasFocus())
        m_version->setText(str("version").isEmpty() ? QStringLiteral("1.0.0") : str("version"));
}

// Trims the input, refuses an empty version and sends nothing when it equals the one in the
// record. A record without a version compares as empty, so saving the displayed "1.0.0" does send
// a request.
void ProjectManageView::saveVersion(const QString &version)
{
    const QString v = version.trimmed();
    const QString current = m_record.value(QStringLiteral("version")).toString();
    // Red is set up front for the messages that follow; only the success branch changes it to
    // green.
    m_versionMessage->setStyleSheet(QStringLiteral("color:#f5222d"));
    if (v.isEmpty()) {
        m_versionMessage->setText(msg(QStringLiteral("system.projectManage.versionEmpty")));
        return;
    }
    if (v == current) {
        m_versionMessage->clear();
        return;
    }
    m_store->updateProject(m_projectId, QJsonObject{{QStringLiteral("version"), v}},
                           [this, v](bool ok, const QJsonObject &, const QString &error) {
                               if (!ok) {
                                   m_versionMessage->setText(
                                       error.isEmpty() ? msg(QStringLiteral("system.projectManage.versionSaveFailed"))
                                                       : error);
                                   return;
                               }
                               // The record is updated in place instead of being fetched again.
                               // The time is this machine's UTC clock, and the next reload
                               // replaces it with the server's value.
                               m_record.insert(QStringLiteral("version"), v);
                               m_record.insert(QStringLiteral("updatedAt"),
                                               QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
                               m_versionMessage->setStyleSheet(QStringLiteral("color:#52c41a"));
                               m_versionMessage->setText(msg(QStringLiteral("system.projectManage.versionSaveSuccess")));
                               showRecord();
                           });
}

void ProjectManageView::runDiagnosis()
{
    diagnose({});
}

// Puts the prefix in front of the waiting text, the failure and the result alike. repairAll passes
// its summary this way, so it stays readable at every stage; runDiagnosis passes nothing.
void ProjectManageView::diagnose(const QString &prefix)
{
    m_diagnosis->setText(prefix + msg(QStringLiteral("system.projectManage.working")));
    m_store->diagnoseProject(m_projectId, [this, prefix](const RestReply &reply) {
        if (!reply.ok) {
            m_diagnosis->setText(prefix + (reply.message.isEmpty() ? msg(QStringLiteral("system.projects.diagnoseFailed"))
                                                                  : reply.message));
            return;
        }
        const project_manage::Diagnosis d = project_manage::Diagnosis::fromData(reply.data());
        QStringList lines{msg(QStringLiteral("system.projectManage.health")) + QStringLiteral(": ")
                              + project_manage::statusMark(d.health) + u' ' + d.health,
                          msg(QStringLiteral("system.projectManage.dbMode")) + QStringLiteral(": ") + orDash(d.dbMode),
                          QString(), msg(QStringLiteral("system.projectManage.resources")) + u':'};
        // A resource `dbDir` with status "ok" becomes "  ✅ ", its translated label and " (ok)". A
        // key without a label, say `foo` with status "empty", becomes "  ⚠️ foo (empty)".
        for (const project_manage::Resource &r : d.resources)
            lines.append(QStringLiteral("  ") + project_manage::statusMark(r.status) + u' '
                         + (r.labelKey.isEmpty() ? r.key : msg(r.labelKey)) + QStringLiteral(" (") + r.status + u')');
        lines.append(QString());
        lines.append(msg(QStringLiteral("system.projectManage.issues")) + u':');
        // Without this line an empty list would leave the heading with nothing under it.
        if (d.issues.isEmpty())
            lines.append(QStringLiteral("  ") + msg(QStringLiteral("system.projectManage.noIssues")));
        for (const QString &issue : d.issues)
            lines.append(QStringLiteral("  • ") + issue);
        m_diagnosis->setText(prefix + lines.join(u'\n'));
    });
}

// Asks the store to initialise the project's resources, then summarises what was done and hands
// the summary to diagnose. After a failure the message stays and no diagnosis follows, since it
// would overwrite the reason.
void ProjectManageView::repairAll()
{
    m_diagnosis->setText(msg(QStringLiteral("system.projectManage.working")));
    m_store->initProjectResources(m_projectId, {}, [this](const RestReply &reply) {
        if (!reply.ok) {
            m_diagnosis->setText(reply.message.isEmpty() ? msg(QStringLiteral("system.projects.repairFailed"))
                                                         : reply.message);
            return;
        }
        const project_manage::RepairResult r = project_manage::RepairResult::fromData(reply.data());
        QStringList lines;
        // The count line appears only when something was initialised, while the three lists below
        // are always written. With one item initialised and nothing else, the summary has the
        // count 1, that item, and a dash for both skipped and warnings.
        if (!r.initialized.isEmpty())
            lines.append(view_kit::text("system.projects.repairSuccessCount",
                                {{QStringLiteral("n"), QString::number(r.initialized.size())}}));
        const auto list = [&](const char *key, const QStringList &items) {
            lines.append(msg(QLatin1String(key)) + QStringLiteral(": ")
                         + (items.isEmpty() ? QStringLiteral("—") : items.join(QStringLiteral(", "))));
        };
        list("system.projectManage.initialized", r.initialized);
        list("system.projectManage.skipped", r.skipped);
        list("system.projectManage.warnings", r.warnings);
        // The diagnosis runs again; the repair summary stays above it.
        diagnose(lines.join(u'\n') + QStringLiteral("\n\n"));
    });
}

// Export and import share this label, so the colour is set on each call; otherwise a success could
// keep the red of an earlier failure.
void ProjectManageView::setResult(const QString &text, bool ok)
{
    m_result->setStyleSheet(ok ? QStringLiteral("color:#52c41a") : QStringLiteral("color:#f5222d"));
    m_result->setText(text);
}

void ProjectManageView::startProgress()
{
    // A range from 0 to 0 gives a busy indicator, as no progress figures are available here, and
    // the null button text leaves out the cancel button.
    m_progress = new QProgressDialog(msg(QStringLiteral("system.projectManage.working")), QString(), 0, 0, this);
    // Window modality keeps clicks from the tabs behind the dialog, so a second transfer is not
    // started while m_progress still points to the first dialog.
    m_progress->setWindowModality(Qt::WindowModal);
    // By default QProgressDialog waits some seconds before it appears on its own.
    m_progress->setMinimumDuration(0);
    m_progress->show();
}

void ProjectManageView::stopProgress()
{
    // The test allows a call with no dialog open. The pointer is cleared at once because
    // deleteLater frees the dialog only later, from the event loop.
    if (m_progress)
        m_progress->deleteLater();
    m_progress = nullptr;
}

// Settles the arguments first, then asks for a target file, and only then starts the request. An
// empty selection is therefore refused before a file dialog opens, and the server does no work for
// an export that has nowhere to go.
void ProjectManageView::exportArchive(bool pagesOnly)
{
    std::optional<OperationArgs> args;
    if (pagesOnly) {
        args = OperationArgs{};
        args->path.insert(QStringLiteral("projectId"), m_projectId);
        args->silent = true;
    } else {
        args = project_manage::exportArgs(m_projectId, m_includePages->isChecked(), m_includeDb->isChecked());
    }
    // Only the project export can get here without arguments, when both boxes are unchecked; the
    // pages branch always fills them.
    if (!args) {
        setResult(msg(QStringLiteral("system.projectManage.exportNoSelection")), false);
        return;
    }
    const QString target = m_hooks.saveFileName
                               ? m_hooks.saveFileName(this, project_manage::exportFileName(m_projectId, pagesOnly))
                               : QString();
    // An empty name means the choice was cancelled or there is no hook. The previous result stays
    // on show.
    if (target.isEmpty())
        return;
    startProgress();
    const OperationId op = pagesOnly ? api::projectApi::exportPagesZip : api::projectApi::exportProjectZip;
    m_gateway->call(op, *args, this, [this, target](const RestReply &reply) {
        // Comes before the checks so that the dialog closes on failure as well as on success.
        stopProgress();
        if (!reply.ok) {
            setResult(reply.message.isEmpty() ? msg(QStringLiteral("system.projectManage.exportFailed")) : reply.message,
                      false);
            return;
        }
        QSaveFile file(target);
        // QSaveFile writes to a temporary file and replaces the target only in commit(). The
        // conditions run in order, so a failed open or a short write never reaches commit, and an
        // existing file at the target keeps its content.
        if (!file.open(QIODevice::WriteOnly) || file.write(reply.raw) != reply.raw.size() || !file.commit()) {
            setResult(view_kit::text("system.projectManage.saveFailed", {{QStringLiteral("file"), target}}), false);
            return;
        }
        setResult(view_kit::text("system.projectManage.exportSaved", {{QStringLiteral("file"), target}}), true);
    });
}

// Reads the chosen archive, asks for confirmation, uploads it and reloads the record. The request
// always carries overwrite=true, so the question is the last point at which the user can stop.
void ProjectManageView::importArchive(bool pagesOnly)
{
    const QString source = m_hooks.openFileName ? m_hooks.openFileName(this) : QString();
    if (source.isEmpty())
        return;
    QFile file(source);
    // The size is tested before opening, so an oversized file is never read into memory. A file
    // that does not exist has size 0, passes that test and is caught by open(); both cases give
    // the same message.
    if (QFileInfo(source).size() > IMPORT_MAX_BYTES || !file.open(QIODevice::ReadOnly)) {
        setResult(view_kit::text("system.projectManage.readFailed", {{QStringLiteral("file"), source}}), false);
        return;
    }
    // The bytes are read before the question is asked, so what is sent is the file as it was when
    // chosen, even if it changes while the box is open. Capturing the QByteArray shares its data
    // instead of copying it.
    const QByteArray archive = file.readAll();
    const QString name = QFileInfo(source).fileName();
    m_boxes->showConfirm(msg(QStringLiteral("system.projectManage.importOverwrite")),
                         [this, pagesOnly, archive, name](bool confirmed) {
                             if (!confirmed)
                                 return;
                             startProgress();
                             const OperationId op = pagesOnly ? api::projectApi::importPagesZip
                                                              : api::projectApi::importProjectZip;
                             m_gateway->call(op, project_manage::importArgs(m_projectId, pagesOnly, archive, name), this,
                                             [this, pagesOnly](const RestReply &reply) {
                                                 stopProgress();
                                                 if (!reply.ok) {
                                                     setResult(reply.message.isEmpty()
                                                                   ? msg(QStringLiteral("system.projectManage.importFailed"))
                                                                   : reply.message,
                                                               false);
                                                     return;
                                                 }
                                                 // The report is empty when the reply has neither
                                                 // imported nor skipped; then the success text stands
                                                 // alone, without an empty second line.
                                                 const QString report = project_manage::importReport(reply.data());
                                                 setResult(msg(pagesOnly ? QStringLiteral("system.projectManage.importPagesSuccess")
                                                                         : QStringLiteral("system.projectManage.importSuccess"))
                                                               + (report.isEmpty() ? QString() : QStringLiteral("\n") + report),
                                                           true);
                                                 // The import may have changed the record, so it is
                                                 // loaded again. reload does not touch m_result, so
                                                 // the success text stays; a failed import returns
                                                 // earlier and leaves the record as it is.
                                                 reload();
                                             });
                         });
}

// Gives only the wording; whether it reports success or failure is carried by the label's colour,
// not by this text.
QString ProjectManageView::resultText() const
{
    return m_result->text();
}

// While a diagnosis or repair is running this is the waiting text, so a caller that needs the
// outcome has to wait for the reply.
QString ProjectManageView::diagnosisText() const
{
    return m_diagnosis->text();
}

} // namespace velmora
