/*
 * Shows one page of projects as a grid of cards, with search, filter, paging and the actions on
 * each project. User actions go to the store or the project context, whose signals lead back to
 * showProjects, which rebuilds the grid from their current state. Cover pictures come separately
 * through the gateway and are cached by project id, so a rebuild does not request them again.
 * Leaving the view, opening an editor window and choosing a successor for the default project are
 * delegated to hooks supplied by the owner.
 */
#include "console/projects/project_list_view.h"

#include "api/ui/message_box.h"
#include "console/projects/project_card.h"
#include "console/projects/project_context.h"
#include "console/projects/project_store.h"
#include "console/rest_gateway.h"
#include "core/base/clock.h"
#include "console/view_kit.h"
#include "core/i18n/message_catalog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora {

namespace {
constexpr int COLUMNS = 3;
constexpr int ERROR_SHOWN_MS = 3000;
} // namespace

// The store is built from the gateway, so the gateway member must be initialised first; members
// follow their declaration order, not the order of this list. The body creates every widget before
// it connects the store and context signals, because showProjects touches the labels, the grid and
// the pager.
ProjectListView::ProjectListView(std::unique_ptr<RestGateway> gateway, ProjectContext &context, const Clock &clock,
                                 Hooks hooks, QWidget *parent) :
    QWidget(parent),
    m_gateway(std::move(gateway)),
    m_store(new ProjectStore(*m_gateway, this)),
    m_context(context),
    m_clock(clock),
    m_hooks(std::move(hooks)),
    m_boxes(std::make_unique<MessageBoxService>(this, &msg))
{
    setObjectName(QStringLiteral("projectListView"));
    auto *root = view_kit::viewRoot(this);

    auto *header = new QHBoxLayout;
    header->addWidget(view_kit::viewTitle(QStringLiteral("system.projects.title"), this));
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("projectTotal"));
    header->addWidget(m_total);
    header->addStretch();
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("projectSearch"));
    m_search->setPlaceholderText(msg(QStringLiteral("system.projects.searchPlaceholder")));
    m_search->setMinimumWidth(260);
    m_search->setClearButtonEnabled(true);
    // Only Return starts a search; typing or clearing the box alone sends no request.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { search(m_search->text()); });
    header->addWidget(m_search);
    m_filterBox = new QComboBox(this);
    // The items must stay in the order of EnabledFilter, because the index is cast straight to it.
    m_filterBox->addItem(msg(QStringLiteral("system.projects.filterAll")));
    m_filterBox->addItem(msg(QStringLiteral("system.projects.filterEnabled")));
    m_filterBox->addItem(msg(QStringLiteral("system.projects.filterDisabled")));
    // Connected only after the items are in: adding the first one moves the index from -1 to 0,
    // which would run setFilter while the grid and labels do not exist yet.
    connect(m_filterBox, &QComboBox::currentIndexChanged, this,
            [this](int i) { setFilter(project_list::EnabledFilter(i)); });
    header->addWidget(m_filterBox);
    auto *refreshButton = new QPushButton(msg(QStringLiteral("system.projects.refresh")), this);
    connect(refreshButton, &QPushButton::clicked, this, &ProjectListView::refresh);
    header->addWidget(refreshButton);
    auto *create = new QPushButton(msg(QStringLiteral("system.projects.create")), this);
    create->setObjectName(QStringLiteral("projectCreate"));
    connect(create, &QPushButton::clicked, this, [this] { openDialog({}); });
    header->addWidget(create);
    root->addLayout(header);

    m_error = view_kit::errorLabel(this, true);
    root->addWidget(m_error);

    auto *stateRow = new QHBoxLayout;
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("projectState"));
    m_state->setAlignment(Qt::AlignCenter);
    m_state->setMinimumHeight(80);
    m_state->setWordWrap(true);
    stateRow->addWidget(m_state, 1);
    m_retry = new QPushButton(msg(QStringLiteral("system.projects.retry")), this);
    connect(m_retry, &QPushButton::clicked, this, &ProjectListView::refresh);
    stateRow->addWidget(m_retry);
    root->addLayout(stateRow);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_cards = new QWidget(scroll);
    m_grid = new QGridLayout(m_cards);
    m_grid->setSpacing(16);
    m_grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll->setWidget(m_cards);
    root->addWidget(scroll, 1);

    m_pager = new QWidget(this);
    auto *pager = new QHBoxLayout(m_pager);
    pager->addStretch();
    m_prev = new QPushButton(msg(QStringLiteral("system.projects.prevPage")), m_pager);
    m_pageLabel = new QLabel(m_pager);
    m_next = new QPushButton(msg(QStringLiteral("system.projects.nextPage")), m_pager);
    pager->addWidget(m_prev);
    pager->addWidget(m_pageLabel);
    pager->addWidget(m_next);
    pager->addStretch();
    // Reads the page at click time, so the step is relative to what the store holds then. The
    // lambda is copied into both slots and therefore outlives the constructor.
    const auto turn = [this](int delta) {
        const auto &p = m_store->pagination();
        m_store->fetchProjects(p.page + delta, p.pageSize, std::nullopt, true);
    };
    connect(m_prev, &QPushButton::clicked, this, [turn] { turn(-1); });
    connect(m_next, &QPushButton::clicked, this, [turn] { turn(1); });
    root->addWidget(m_pager);

    // Both signals are connected before the first requests start, so a change they announce is not
    // missed.
    connect(m_store, &ProjectStore::changed, this, &ProjectListView::showProjects);
    connect(&m_context, &ProjectContext::defaultChanged, this, &ProjectListView::showProjects);
    m_store->fetchProjects(1, ProjectStore::DEFAULT_PAGE_SIZE, std::nullopt, true);
    m_context.loadDefault(this, [](const QString &) {});
    // Draws once straight away, so the labels, the retry button and the pager have a defined state
    // before any answer arrives.
    showProjects();
}

// The store is a child of this widget, and children are deleted in the base class destructor,
// after the members are gone. Without the explicit delete the gateway would be destroyed while the
// store still refers to it.
ProjectListView::~ProjectListView()
{
    // Pending answers refer to the gateway; the store goes first.
    delete m_store;
}

void ProjectListView::search(const QString &keyword)
{
    // Setting the text does not emit returnPressed, so this cannot call itself. The fetch starts
    // at page 1 because the previous page number belonged to another result list.
    m_search->setText(keyword);
    m_store->fetchProjects(1, ProjectStore::DEFAULT_PAGE_SIZE, keyword, true);
}

void ProjectListView::refresh()
{
    const auto &p = m_store->pagination();
    m_store->fetchProjects(p.page, p.pageSize, std::nullopt, true);
}

void ProjectListView::setFilter(project_list::EnabledFilter filter)
{
    m_filter = filter;
    // When the filter is set from code, this re-enters setFilter through the box's signal. The
    // nested call finds the indexes equal and goes no deeper.
    if (m_filterBox->currentIndex() != int(filter))
        m_filterBox->setCurrentIndex(int(filter));
    showProjects();
}

void ProjectListView::showState()
{
    const QList<QJsonObject> shown = project_list::filtered(m_store->projects(), m_filter);
    QString state;
    bool retry = false;
    // The order of the branches matters. Loading and error texts appear only while there are no
    // projects, so a reload leaves the existing cards without a message, whereas offline is
    // reported even above cards. The last branch separates a page emptied by the filter from a
    // list that has no projects. Only offline and error offer a retry.
    if (m_store->loading() && !m_store->hasProjects()) {
        state = msg(QStringLiteral("system.projects.loading"));
    } else if (m_store->offline()) {
        state = msg(QStringLiteral("system.projects.offline"));
        retry = true;
    } else if (!m_store->error().isEmpty() && !m_store->hasProjects()) {
        state = m_store->error();
        retry = true;
    } else if (!m_store->hasProjects()) {
        state = msg(QStringLiteral("system.projects.empty"));
    } else if (shown.isEmpty()) {
        state = msg(QStringLiteral("system.projects.emptyFiltered"));
    }
    m_state->setText(state);
    m_state->setVisible(!state.isEmpty());
    m_retry->setVisible(retry);
}

void ProjectListView::showProjects()
{
    // The total comes from the pagination and ignores the enabled filter, so it can exceed the
    // number of cards shown.
    m_total->setText(MessageCatalog::instance().translate(
        QStringLiteral("system.projects.total"), {{QStringLiteral("n"), QString::number(m_store->pagination().total)}}));
    showState();
    // A card may be the sender of the click that got here: it goes later.
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Hidden at once because deleteLater waits for the event loop, and the old card would
            // otherwise overlap the new ones until then. loadCover also uses the hidden state to
            // skip outgoing cards.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands over the layout item, which is separate from the widget it holds and has to
        // be freed here.
        delete item;
    }
    const QString defaultId = m_context.defaultProjectId();
    const QList<QJsonObject> shown = project_list::filtered(m_store->projects(), m_filter);
    for (int i = 0; i < shown.size(); ++i) {
        // Record and id are copied so that the card's handlers keep valid values after the loop
        // ends and the store's list has changed.
        const QJsonObject project = shown[i];
        const QString id = project_record::id(project);
        // The empty test keeps a record without an id from being marked as default when the
        // default id is empty too.
        auto *card = new ProjectCard(project, !id.isEmpty() && id == defaultId, m_clock.nowMs(), m_cards);
        // Fills row by row: index 4 lands in row 1, column 1, both counted from 0.
        m_grid->addWidget(card, i / COLUMNS, i % COLUMNS);
        connect(card, &ProjectCard::openRequested, this, [this, id] { openProject(id); });
        connect(card, &ProjectCard::manageRequested, this, [this, id] {
            if (m_hooks.navigate)
                m_hooks.navigate(QStringLiteral("/system/projects/%1/manage").arg(id));
        });
        connect(card, &ProjectCard::editRequested, this, [this, project] { openDialog(project); });
        connect(card, &ProjectCard::deleteRequested, this, [this, project] { confirmDelete(project); });
        connect(card, &ProjectCard::toggleEnabledRequested, this, [this, project] { toggleEnabled(project); });
        connect(card, &ProjectCard::toggleDefaultRequested, this, [this, id] { toggleDefault(id); });
        if (project_record::hasImage(project)) {
            // An entry may be the null picture that loadCover puts in before its answer arrives.
            // It still counts as present, which is what stops each redraw from sending another
            // request.
            if (m_covers.contains(id))
                card->setCover(m_covers.value(id));
            else
                loadCover(id);
        }
    }
    const auto &p = m_store->pagination();
    // Counts the store's projects before filtering, so the pager stays reachable when the filter
    // hides every card on this page.
    m_pager->setVisible(project_list::showPager(int(m_store->projects().size()), p.totalPages));
    m_pageLabel->setText(MessageCatalog::instance().translate(
        QStringLiteral("system.projects.pageOf"),
        {{QStringLiteral("page"), QString::number(p.page)}, {QStringLiteral("pages"), QString::number(p.totalPages)}}));
    // Both buttons are off while loading, so a step is not taken from a page number that is about
    // to change.
    m_prev->setEnabled(p.page > 1 && !m_store->loading());
    m_next->setEnabled(m_store->hasMore() && !m_store->loading());
}

void ProjectListView::loadCover(const QString &projectId)
{
    m_covers.insert(projectId, QPixmap()); // one request per project, even when it fails
    OperationArgs args;
    args.path.insert(QStringLiteral("projectId"), projectId);
    args.silent = true;
    m_gateway->call(api::projectApi::getImage, args, this, [this, projectId](const RestReply &reply) {
        QPixmap picture;
        // On failure the null entry stays, and the cover is not requested again until an accepted
        // edit dialog removes it.
        if (!reply.ok || !picture.loadFromData(reply.raw))
            return;
        m_covers.insert(projectId, picture);
        // The cards are looked up when the answer arrives instead of being captured, because
        // showProjects may have replaced them in the meantime.
        for (ProjectCard *card : m_cards->findChildren<ProjectCard *>()) {
            if (card->projectId() == projectId && !card->isHidden())
                card->setCover(picture);
        }
    });
}

void ProjectListView::openProject(const QString &projectId)
{
    const QString path = QStringLiteral("/editor/") + projectId;
    if (!m_hooks.openWindow)
        return;
    // The hook answers with the failure text, and empty text means the window opened. Without a
    // hook the request is dropped silently.
    const QString failure = m_hooks.openWindow(path);
    if (!failure.isEmpty())
        m_boxes->showError(MessageCatalog::instance().translate(QStringLiteral("system.projects.openFailed"),
                                                                {{QStringLiteral("error"), failure}}),
                           {});
}

void ProjectListView::openDialog(const QJsonObject &project)
{
    // open() returns immediately, so the dialog lives on the heap, deletes itself on close, and
    // its handlers hold copies of what they need. An empty record, as the create button passes,
    // starts a new project.
    auto *dialog = new ProjectDialog(*m_store, *m_gateway, project, m_hooks.pickLocation, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QString id = project_record::id(project);
    if (!id.isEmpty())
        dialog->setCurrentCover(m_covers.value(id));
    connect(dialog, &ProjectDialog::created, this, [this](const QString &code) {
        if (m_hooks.navigate && !code.isEmpty())
            m_hooks.navigate(QStringLiteral("/editor/") + code);
    });
    // The cache entry must go before the redraw that follows the refresh, because showProjects
    // requests a cover only when there is no entry.
    connect(dialog, &QDialog::accepted, this, [this, id] {
        m_covers.remove(id); // a new picture may have been uploaded
        refresh();
    });
    dialog->open();
}

// Asks a first question built from the loaded record alone. Agreeing sends the deletion without
// options, so the server can still demand its own confirmation through removeProject.
void ProjectListView::confirmDelete(const QJsonObject &project)
{
    const QString id = project_record::id(project);
    m_boxes->showMessageBox({msg(QStringLiteral("system.projects.deleteTitle")),
                             project_list::deleteConfirmation(project), QStringLiteral("warning"), true,
                             msg(QStringLiteral("system.projects.delete")), msg(QStringLiteral("system.projects.cancel"))},
                            [this, id](bool confirmed) {
                                if (confirmed)
                                    removeProject(id, {});
                            });
}

// Repeats the request until it succeeds, the user backs out or the refusal cannot be answered.
// Each refusal that can be answered leads to a question, and the method calls itself with the
// earlier options plus the new answer. The guards on `confirm`, `newDefaultProjectId` and
// `clearDefault` let each question come up once per deletion, so a server that repeats a refusal
// ends in the error box and not in a loop.
void ProjectListView::removeProject(const QString &id, const ProjectStore::DeleteOptions &options)
{
    // Read before the request, since the default may have changed by the time the answer arrives.
    const bool wasDefault = m_context.defaultProjectId() == id;
    m_store->deleteProject(id, options, [this, id, options, wasDefault](const RestReply &reply) {
        if (reply.ok) {
            // After the default project is deleted, the reply's own value becomes the noted
            // default, without a separate request from here.
            if (wasDefault)
                m_context.noteDefault(rest::text(reply.data().toObject().value(QStringLiteral("defaultProjectId"))));
            return;
        }
        // The server names what goes with the project; only an agreement to that list deletes it.
        if (reply.needsConfirmation() && !options.confirm) {
            m_boxes->showMessageBox({msg(QStringLiteral("system.projects.deleteTitle")), reply.messageWithDetails(),
                                     QStringLiteral("warning"), true, msg(QStringLiteral("system.projects.delete")),
                                     msg(QStringLiteral("system.projects.cancel"))},
                                    [this, id, options](bool confirmed) {
                                        if (!confirmed)
                                            return;
                                        // The captured options are const inside the lambda, and
                                        // the copy also carries along a default that was chosen in
                                        // an earlier round.
                                        ProjectStore::DeleteOptions agreed = options;
                                        agreed.confirm = true;
                                        removeProject(id, agreed);
                                    });
            return;
        }
        if (reply.code == QLatin1String("DEFAULT_PROJECT") && m_hooks.chooseNextDefault
            && options.newDefaultProjectId.isEmpty() && !options.clearDefault) {
            // Offers the projects the store holds at this moment, minus the one being deleted.
            QList<QJsonObject> others;
            for (const QJsonObject &p : m_store->projects()) {
                if (project_record::id(p) != id)
                    others.append(p);
            }
            // Three outcomes: no value means cancelled and nothing is sent, empty text means going
            // on without a default, and an id names the successor.
            const std::optional<QString> next = m_hooks.chooseNextDefault(this, others);
            if (!next)
                return;
            ProjectStore::DeleteOptions chosen = options;
            chosen.newDefaultProjectId = *next;
            chosen.clearDefault = next->isEmpty();
            removeProject(id, chosen);
            return;
        }
        // Also reached when a refusal comes back after its question has already been answered.
        m_boxes->showError(reply.message.isEmpty() ? msg(QStringLiteral("system.projects.errorDelete")) : reply.message,
                           {});
    });
}

void ProjectListView::toggleEnabled(const QJsonObject &project)
{
    // The new state is the opposite of the record captured when the card was drawn. Only failure
    // is handled here.
    m_store->toggleProjectEnabled(project_record::id(project), !project_record::enabled(project),
                                  [this](bool ok, const QJsonObject &, const QString &error) {
                                      if (!ok)
                                          flashError(error.isEmpty()
                                                         ? msg(QStringLiteral("system.projects.errorToggleEnabled"))
                                                         : error);
                                  });
}

void ProjectListView::toggleDefault(const QString &projectId)
{
    // Captures only the view, by value, so it stays usable when the answer comes after this method
    // has returned.
    const auto done = [this](bool ok, const QString &error) {
        if (!ok)
            flashError(error.isEmpty() ? msg(QStringLiteral("system.projects.defaultFailed")) : error);
    };
    if (m_context.defaultProjectId() == projectId)
        m_context.clearDefaultProject(done);
    else
        m_context.setDefaultProject(projectId, done);
}

void ProjectListView::flashError(const QString &text)
{
    m_error->setText(text);
    m_error->show();
    // The timer hides only its own text. If A appears at 0 s and B at 2 s, A's timer at 3 s finds
    // B and leaves it, and B goes at 5 s. With the label as context, the timer does nothing once
    // the label is destroyed.
    QTimer::singleShot(ERROR_SHOWN_MS, m_error, [label = m_error, text] {
        if (label->text() == text)
            label->hide();
    });
}

} // namespace velmora
