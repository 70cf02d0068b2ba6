/*
 * Builds a project card from one JSON record: cover, title, badges, figures and two rows of
 * buttons. All of it is worked out once in the constructor; afterwards setCover() can put a
 * picture in place of the initial. The card changes nothing about the project itself but passes
 * its button clicks on as signals, leaving the work to whoever listens.
 */
#include "console/projects/project_card.h"

#include "console/projects/project_format.h"
#include "console/projects/project_store.h"
#include "core/i18n/message_catalog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Indexed by project_format::accentIndex(), whose result must stay below ACCENT_COUNT. Changing
// the number of colours means changing that constant too.
const char *const ACCENTS[project_format::ACCENT_COUNT] = {"#1677ff", "#13a8a8", "#52c41a",
                                                           "#fa8c16", "#eb2f96", "#722ed1"};

QLabel *badge(const QString &text, const char *color, const QString &hint, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("projectBadge"));
    label->setToolTip(hint);
    // The one argument fills both %1 places, so border and text share a colour.
    label->setStyleSheet(QStringLiteral("QLabel{border:1px solid %1;color:%1;border-radius:3px;padding:0 4px;}")
                             .arg(QLatin1String(color)));
    return label;
}

} // namespace

// The current time is passed in, so the "recently updated" badge and the relative time are
// measured from the same moment.
ProjectCard::ProjectCard(const QJsonObject &project, bool isDefault, qint64 nowMs, QWidget *parent) :
    QFrame(parent),
    m_id(project_record::id(project))
{
    setObjectName(QStringLiteral("projectCard"));
    setProperty("consoleCard", true);
    setFrameShape(QFrame::StyledPanel);
    setMinimumWidth(300);
    setMaximumWidth(460);
    const QString name = project_record::name(project);
    // Going through QVariant accepts numbers as well as strings, so a version sent as 3 shows "3".
    // A missing key gives an empty string.
    const auto str = [&](const char *key) { return project.value(QLatin1String(key)).toVariant().toString(); };

    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    // The initial on a coloured tile stands in until a picture is set. The colour is picked from
    // the name, so it follows the name and not the project's place in the list.
    m_cover = new QLabel(project_format::initial(name), this);
    m_cover->setObjectName(QStringLiteral("projectCover"));
    m_cover->setFixedSize(64, 64);
    m_cover->setAlignment(Qt::AlignCenter);
    m_cover->setStyleSheet(QStringLiteral("QLabel{background:%1;color:white;font-size:28px;font-weight:bold;"
                                          "border-radius:6px;}")
                               .arg(QLatin1String(ACCENTS[project_format::accentIndex(name)])));
    top->addWidget(m_cover);

    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(name.isEmpty() ? m_id : name, this);
    title->setObjectName(QStringLiteral("projectName"));
    QFont f = title->font();
    f.setBold(true);
    f.setPixelSize(15);
    title->setFont(f);
    titles->addWidget(title);
    auto *code = new QLabel(m_id, this);
    code->setObjectName(QStringLiteral("projectCode"));
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    titles->addWidget(code);
    auto *badges = new QHBoxLayout;
    const bool enabled = project_record::enabled(project);
    badges->addWidget(enabled ? badge(msg(QStringLiteral("system.projects.enabled")), "#52c41a",
                                      msg(QStringLiteral("system.projects.enabledHint")), this)
                              : badge(msg(QStringLiteral("system.projects.disabled")), "#8c8c8c",
                                      msg(QStringLiteral("system.projects.disabledHint")), this));
    const std::optional<qint64> updated = project_format::timeMs(project.value(QStringLiteral("updatedAt")));
    // The badge covers less than 24 hours, that is 86,400,000 ms. An update one hour old
    // (3,600,000) qualifies, one exactly a day old does not. A time ahead of nowMs gives a
    // negative difference and gets no badge, nor does a missing time.
    if (updated && nowMs - *updated >= 0 && nowMs - *updated < 24LL * 3600 * 1000)
        badges->addWidget(badge(msg(QStringLiteral("system.projects.recentlyUpdated")), "#1677ff", {}, this));
    if (isDefault)
        badges->addWidget(badge(msg(QStringLiteral("system.projects.isDefault")), "#fa8c16", {}, this));
    badges->addStretch();
    titles->addLayout(badges);
    top->addLayout(titles, 1);
    root->addLayout(top);

    auto *figures = new QGridLayout;
    int row = 0;
    // Adds one label and value pair. The row counter moves on with the value, after the label has
    // used the same number, so rows left out further down leave no gap in the grid.
    const auto figure = [&](const char *key, const QString &value, const QString &tip = {}) {
        figures->addWidget(new QLabel(msg(QLatin1String(key)), this), row, 0);
        auto *v = new QLabel(value, this);
        v->setToolTip(tip);
        figures->addWidget(v, row++, 1);
    };
    figure("system.projects.pages", QString::number(project.value(QStringLiteral("pageCount")).toInt()));
    figure("system.projects.size", project_format::cardSize(project.value(QStringLiteral("folderSize"))));
    figure("system.projects.version",
           str("version").isEmpty() ? msg(QStringLiteral("system.projects.noVersion")) : str("version"));
    figure("system.projects.updated", project_format::relativeTime(project.value(QStringLiteral("updatedAt")), nowMs));
    // The path is shortened for display while the tooltip keeps it in full. An empty path gets no
    // row.
    if (!str("projectPath").isEmpty())
        figure("system.projects.projectPath", project_format::shortPath(str("projectPath"), 2), str("projectPath"));
    if (!str("databasePath").isEmpty())
        figure("system.projects.databasePath", project_format::shortPath(str("databasePath"), 2), str("databasePath"));
    root->addLayout(figures);

    auto *actions = new QHBoxLayout;
    QPushButton *open = action(QStringLiteral("system.projects.open"), &ProjectCard::openRequested);
    open->setDefault(true);
    open->setObjectName(QStringLiteral("projectOpen"));
    actions->addWidget(open);
    actions->addWidget(action(QStringLiteral("system.projects.manage"), &ProjectCard::manageRequested));
    actions->addWidget(action(QStringLiteral("system.projects.edit"), &ProjectCard::editRequested));
    actions->addStretch();
    root->addLayout(actions);
    auto *more = new QHBoxLayout;
    // Both toggles name the action, not the state: a default project offers "clear default", an
    // enabled one "disable". The texts are fixed here, so a changed state needs a new card.
    more->addWidget(action(isDefault ? QStringLiteral("system.projects.clearDefault")
                                     : QStringLiteral("system.projects.setDefault"),
                           &ProjectCard::toggleDefaultRequested));
    more->addWidget(action(enabled ? QStringLiteral("system.projects.disable") : QStringLiteral("system.projects.enable"),
                           &ProjectCard::toggleEnabledRequested));
    QPushButton *remove = action(QStringLiteral("system.projects.delete"), &ProjectCard::deleteRequested);
    remove->setObjectName(QStringLiteral("projectDelete"));
    more->addWidget(remove);
    more->addStretch();
    root->addLayout(more);
}

// Connects the click directly to one of the card's own signals. clicked() carries a bool that
// these signals do not take, and Qt drops the extra argument.
QPushButton *ProjectCard::action(const QString &key, void (ProjectCard::*signal)())
{
    auto *button = new QPushButton(msg(key), this);
    connect(button, &QPushButton::clicked, this, signal);
    return button;
}

void ProjectCard::setCover(const QPixmap &picture)
{
    // With no picture the coloured initial stays.
    if (picture.isNull())
        return;
    // Replaces the whole style, so the accent background does not show through transparent parts
    // of the picture.
    m_cover->setStyleSheet(QStringLiteral("QLabel{border-radius:6px;}"));
    // Expanding fills the 64 by 64 square and lets the longer side run over: a 200 by 100 picture
    // becomes 128 by 64, of which the label shows the middle.
    m_cover->setPixmap(picture.scaled(m_cover->size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
}

} // namespace velmora
