/*
 * Builds a view that lets the user pick a project, see its pages in a folder tree and act on the
 * selected page. Data flows one way: the project store fills the combo box, selectProject() fixes
 * the project id, loadOutline() fetches the outline, and showOutline() rebuilds the tree from it.
 * Rename, move and delete go through the page actions and come back to afterWrite(), which fetches
 * the outline again instead of patching the tree. The tree rows hold just group and page names, so
 * selectedPage() turns them back into a full entry from the current outline.
 */
#include "console/projects/page_management_view.h"

#include "api/ui/message_box.h"
#include "console/projects/project_context.h"
#include "console/projects/project_store.h"
#include "console/rest_gateway.h"
#include "console/view_kit.h"
#include "core/i18n/message_catalog.h"

#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr int PROJECT_LIMIT = 100;
// Rows for folders and for pages both carry ROLE_GROUP, but ROLE_PAGE is set on page rows alone.
// Its absence is how selectedPage() tells a folder from a page.
constexpr int ROLE_GROUP = Qt::UserRole;
constexpr int ROLE_PAGE = Qt::UserRole + 1;

} // namespace

// The store is built from *m_gateway, so the gateway member has to stay declared before the store
// in the class. The rest of the body creates the widgets first and connects them afterwards, and
// it starts the project fetch near the end, when showProjects() has all it needs.
PageManagementView::PageManagementView(std::unique_ptr<RestGateway> gateway, std::unique_ptr<PageActions> actions,
                                       ProjectContext &context, Hooks hooks, QWidget *parent) :
    QWidget(parent),
    m_gateway(std::move(gateway)),
    m_actions(std::move(actions)),
    m_projects(new ProjectStore(*m_gateway, this)),
    m_context(context),
    m_hooks(std::move(hooks)),
    m_boxes(std::make_unique<MessageBoxService>(this, &msg))
{
    setObjectName(QStringLiteral("pageManagementView"));
    auto *root = view_kit::viewRoot(this);
    auto *header = new QHBoxLayout;
    header->addWidget(view_kit::viewTitle(QStringLiteral("system.pageManagement.title"), this));
    header->addStretch();
    header->addWidget(new QLabel(msg(QStringLiteral("system.pageManagement.project")), this));
    m_projectBox = new QComboBox(this);
    m_projectBox->setMinimumWidth(220);
    // Runs for a user's choice. Code that changes the box itself blocks this signal and calls
    // selectProject() where needed.
    connect(m_projectBox, &QComboBox::currentIndexChanged, this,
            [this](int i) { selectProject(m_projectBox->itemData(i).toString()); });
    header->addWidget(m_projectBox);
    auto *refresh = new QPushButton(msg(QStringLiteral("system.projects.refresh")), this);
    // Goes straight to loadOutline(), because selectProject() would return early for a project
    // whose pages are already shown. The project list itself is not fetched again here.
    connect(refresh, &QPushButton::clicked, this, &PageManagementView::loadOutline);
    header->addWidget(refresh);
    root->addLayout(header);

    auto *actionsRow = new QHBoxLayout;
    const auto action = [&](const char *key) {
        auto *b = new QPushButton(msg(QLatin1String(key)), this);
        actionsRow->addWidget(b);
        return b;
    };
    m_open = action("system.pageManagement.open");
    m_preview = action("system.pageManagement.preview");
    m_rename = action("system.pageManagement.rename");
    m_move = action("system.pageManagement.move");
    m_delete = action("system.pageManagement.delete");
    actionsRow->addStretch();
    root->addLayout(actionsRow);

    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("pageState"));
    m_state->setAlignment(Qt::AlignCenter);
    root->addWidget(m_state);
    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({msg(QStringLiteral("system.projects.name")), msg(QStringLiteral("system.pageManagement.size"))});
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    root->addWidget(m_tree, 1);

    // Wraps a page handler so that the selection is looked up at the click, not when the
    // connection is made. With no page selected, for instance on a double click on a folder, the
    // handler is not run. The optional holds its own copy of the entry until the handler returns,
    // so the reference stays valid even if the outline is replaced while an input dialog is open.
    const auto withPage = [this](auto fn) {
        return [this, fn] {
            if (const std::optional<PageEntry> page = selectedPage())
                fn(*page);
        };
    };
    const auto open = withPage([this](const PageEntry &p) {
        // Hooks may be left empty, and calling an empty std::function would throw.
        if (!m_hooks.openWindow)
            return;
        const QString failure = m_hooks.openWindow(page_routes::editor(m_projectId, p));
        if (!failure.isEmpty())
            m_boxes->showError(view_kit::text("system.projects.openFailed", {{QStringLiteral("error"), failure}}), {});
    });
    connect(m_open, &QPushButton::clicked, this, open);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, open);
    connect(m_preview, &QPushButton::clicked, this, withPage([this](const PageEntry &p) {
                if (m_hooks.navigate)
                    m_hooks.navigate(page_routes::preview(m_projectId, p));
            }));
    connect(m_rename, &QPushButton::clicked, this, withPage([this](const PageEntry &p) {
                bool ok = false;
                const QString name = QInputDialog::getText(this, msg(QStringLiteral("system.pageManagement.rename")),
                                                           msg(QStringLiteral("system.pageManagement.renamePrompt")),
                                                           QLineEdit::Normal, p.name, &ok);
                if (ok)
                    renamePage(p, name);
            }));
    connect(m_move, &QPushButton::clicked, this, withPage([this](const PageEntry &p) {
                // The root label comes first and stands for "outside folders"; the named groups
                // follow in outline order. The list is editable, so a folder name that is not in
                // it can be typed as well.
                QStringList choices{msg(QStringLiteral("system.pageManagement.rootGroup"))};
                choices.append(m_outline.groups);
                bool ok = false;
                const QString chosen = QInputDialog::getItem(this, msg(QStringLiteral("system.pageManagement.move")),
                                                             msg(QStringLiteral("system.pageManagement.movePrompt")),
                                                             choices, int(choices.indexOf(p.group)), true, &ok);
                if (ok)
                    movePage(p, chosen == choices.first() ? QString() : chosen.trimmed());
            }));
    connect(m_delete, &QPushButton::clicked, this, withPage([this](const PageEntry &p) { deletePage(p); }));
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &PageManagementView::updateButtons);

    // Connected before the fetch starts, so that a change reported early is not missed.
    connect(m_projects, &ProjectStore::changed, this, &PageManagementView::showProjects);
    m_projects->fetchProjects(1, PROJECT_LIMIT, std::nullopt, true);
    // Puts the view into its resting state before any reply: an empty tree, a hidden state label
    // and disabled buttons.
    showOutline();
}

// The store is a QObject child, which ~QObject would delete only after the members, m_gateway
// among them, are gone. Deleting it here keeps the store from outliving the gateway it was built
// on.
PageManagementView::~PageManagementView()
{
    delete m_projects;
}

// Refills the project box from the store and then settles which project is shown. It may run many
// times, since it answers each change signal of the store, and it does nothing while the store is
// still loading.
void PageManagementView::showProjects()
{
    if (m_projects->loading())
        return;
    // clear() and the first addItem() both change the current index. Unblocked, clear() would lead
    // to selectProject() with an empty id and lose the current project, which is needed below to
    // restore the choice.
    const QSignalBlocker block(m_projectBox);
    m_projectBox->clear();
    for (const QJsonObject &p : m_projects->projects()) {
        const QString name = project_record::name(p);
        // A named project reads "Plant A (p1)"; one without a name shows its id alone. The id is
        // stored as item data, which is what findData() and the change handler work with.
        m_projectBox->addItem(name.isEmpty() ? project_record::id(p) : name + QStringLiteral(" (")
                                                                           + project_record::id(p) + u')',
                              project_record::id(p));
    }
    if (m_projects->projects().isEmpty()) {
        m_state->setText(m_projects->error().isEmpty() ? msg(QStringLiteral("system.pageManagement.noProject"))
                                                       : m_projects->error());
        return;
    }
    // The window's default project first, else the first one.
    m_context.loadDefault(this, [this](const QString &) {
        // The project already on display wins as long as it is still in the box. With "p2" on
        // display and "p1" as the default, a refreshed list stays on "p2". The default is tried
        // next, if it is in the list, and the first entry comes last.
        QString wanted = m_projectId;
        if (wanted.isEmpty() || m_projectBox->findData(wanted) < 0)
            wanted = m_context.resolvePreferredProjectId(m_projects->projects());
        if (wanted.isEmpty())
            wanted = m_projectBox->itemData(0).toString();
        // The answer can arrive at once or after a request. In the second case the outer blocker
        // has already ended, so the index change needs one of its own; nesting them is harmless,
        // as each restores the state it found.
        const QSignalBlocker again(m_projectBox);
        m_projectBox->setCurrentIndex(m_projectBox->findData(wanted));
        // Called directly because the blocked box does not report the new index.
        selectProject(wanted);
    });
}

// Makes a project current and loads its outline, from the box or from other code. Choosing the
// same project again is ignored while it is loading or when it has pages; after a failed or empty
// outline the same choice loads again.
void PageManagementView::selectProject(const QString &projectId)
{
    if (projectId == m_projectId && (m_loading || !m_outline.pages.isEmpty()))
        return;
    m_projectId = projectId;
    // Brings the box in line when the call came from elsewhere. The signal is blocked to keep this
    // from re-entering selectProject(). An id that the box does not list yet leaves the box as it
    // is.
    if (const int i = m_projectBox->findData(projectId); i >= 0 && i != m_projectBox->currentIndex()) {
        const QSignalBlocker block(m_projectBox);
        m_projectBox->setCurrentIndex(i);
    }
    loadOutline();
}

void PageManagementView::loadOutline()
{
    if (m_projectId.isEmpty())
        return;
    // Numbers the request so that only the newest reply counts. If project A is asked for as 1 and
    // B as 2, a late reply for A carries 1, differs from 2 and is dropped, leaving the loading
    // state to B's reply.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_loadError.clear();
    showOutline();
    OperationArgs args;
    args.path.insert(QStringLiteral("projectId"), m_projectId);
    args.silent = true;
    m_gateway->call(api::pageApi::getProjectOutline, args, this, [this, generation](const RestReply &reply) {
        if (generation != m_generation)
            return;
        m_loading = false;
        // A failure empties the outline, so no old rows stand beside the error text and
        // selectProject() will accept the same project for another try.
        m_outline = reply.ok ? PageOutline::fromReply(reply.body) : PageOutline{};
        if (!reply.ok)
            m_loadError = reply.offline ? msg(QStringLiteral("system.projects.offline")) : reply.message;
        showOutline();
    });
}

// Rebuilds state line, tree and buttons from the members, without any request. Loading takes
// precedence over an error, and an error over the "empty" text.
void PageManagementView::showOutline()
{
    m_tree->clear();
    QString state;
    if (m_loading)
        state = msg(QStringLiteral("system.pageManagement.loading"));
    else if (!m_loadError.isEmpty())
        state = view_kit::text("system.pageManagement.failed", {{QStringLiteral("error"), m_loadError}});
    else if (!m_projectId.isEmpty() && m_outline.pages.isEmpty())
        state = msg(QStringLiteral("system.pageManagement.empty"));
    m_state->setText(state);
    m_state->setVisible(!state.isEmpty());
    // The empty name stands for pages outside folders and is put first. Its row is left out when
    // it has no pages, whereas a named folder is shown even with a count of 0.
    QStringList groups{QString()};
    groups.append(m_outline.groups);
    for (const QString &group : groups) {
        const QList<PageEntry> pages = m_outline.pagesIn(group);
        if (group.isEmpty() && pages.isEmpty())
            continue;
        auto *folder = new QTreeWidgetItem(m_tree);
        folder->setText(0, group.isEmpty() ? msg(QStringLiteral("system.pageManagement.rootGroup")) : group);
        folder->setText(1, view_kit::text("system.pageManagement.pageCount", {{QStringLiteral("n"), QString::number(pages.size())}}));
        folder->setData(0, ROLE_GROUP, group);
        for (const PageEntry &p : pages) {
            auto *item = new QTreeWidgetItem(folder);
            item->setText(0, p.name);
            // The size stays blank unless the width is positive, so a page without a known size
            // does not read "0 × 0".
            item->setText(1, p.width > 0 ? QStringLiteral("%1 × %2").arg(p.width).arg(p.height) : QString());
            item->setData(0, ROLE_GROUP, group);
            item->setData(0, ROLE_PAGE, p.name);
        }
        folder->setExpanded(true);
    }
    updateButtons();
}

// Gives a copy of the selected page's entry, or nothing for a folder row or no selection. The
// current item can exist without being selected, hence the isSelected() check. Group and name
// together form the key, as two folders may hold pages of the same name.
std::optional<PageEntry> PageManagementView::selectedPage() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    if (!item || !item->isSelected() || item->data(0, ROLE_PAGE).toString().isEmpty())
        return std::nullopt;
    const QString group = item->data(0, ROLE_GROUP).toString();
    for (const PageEntry &p : m_outline.pagesIn(group)) {
        if (p.name == item->data(0, ROLE_PAGE).toString())
            return p;
    }
    return std::nullopt;
}

// Selects the first row that matches both names and leaves the selection alone if none does. An
// empty page name matches the folder row, because that row has no page role.
void PageManagementView::selectPage(const QString &group, const QString &name)
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if ((*it)->data(0, ROLE_GROUP).toString() == group && (*it)->data(0, ROLE_PAGE).toString() == name) {
            m_tree->setCurrentItem(*it);
            return;
        }
    }
}

void PageManagementView::updateButtons()
{
    const bool page = selectedPage().has_value();
    for (QPushButton *b : {m_open, m_preview, m_rename, m_move, m_delete})
        b->setEnabled(page);
}

// Common end of rename, move and delete. The outline is loaded after a failure too, so the tree
// shows what the server really holds.
void PageManagementView::afterWrite(bool ok, const QString &error)
{
    if (!ok)
        m_boxes->showError(view_kit::text("system.pageManagement.failed", {{QStringLiteral("error"), error}}), {});
    loadOutline();
}

// Trims the name before the checks: " Home " for the page "Home" counts as unchanged and sends
// nothing, while blanks alone are refused with a message.
void PageManagementView::renamePage(const PageEntry &page, const QString &newName)
{
    const QString name = newName.trimmed();
    if (name.isEmpty()) {
        m_boxes->showError(msg(QStringLiteral("system.pageManagement.nameEmpty")), {});
        return;
    }
    if (name == page.name)
        return;
    m_actions->rename(m_projectId, page, name, this, [this](bool ok, const QString &e) { afterWrite(ok, e); });
}

void PageManagementView::movePage(const PageEntry &page, const QString &toGroup)
{
    if (toGroup == page.group)
        return;
    m_actions->move(m_projectId, page, toGroup, this, [this](bool ok, const QString &e) { afterWrite(ok, e); });
}

void PageManagementView::deletePage(const PageEntry &page)
{
    // The entry is captured by value because the answer comes through a callback, by which time
    // the caller's reference may be gone.
    m_boxes->showConfirm(view_kit::text("system.pageManagement.deleteConfirm", {{QStringLiteral("name"), page.name}}),
                         [this, page](bool confirmed) {
                             if (confirmed)
                                 m_actions->remove(m_projectId, page, this,
                                                   [this](bool ok, const QString &e) { afterWrite(ok, e); });
                         });
}

} // namespace velmora
