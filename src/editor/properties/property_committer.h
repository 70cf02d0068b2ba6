#pragma once

#include "core/base/clock.h"
#include "core/base/result.h"
#include "core/page/base_page.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

namespace velmora {

// Collects the panel's field edits and writes them after a quiet spell of COMMIT_DELAY_MS, as one page
// operation: one history entry per burst of typing. Paths are relative to the graphic's configuration
// ("geometry.width", "style.fontSize", "customProps.fillColor", "name"), or page property keys when
// the target is the page. Only staged keys are written; a new target first writes what is staged.
// With more graphics selected, the edit reaches all of them as one history entry; each keeps its own
// name, and the type's own settings reach only graphics of the edited graphic's type.
class PropertyCommitter : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 COMMIT_DELAY_MS = 150;

    PropertyCommitter(Clock &clock, QObject *parent = nullptr);
    ~PropertyCommitter() override;

    // An empty id targets the page's own properties; `alsoEdited` are the rest of a multi-selection.
    void setTarget(BasePage *page, const QString &graphicId, const QStringList &alsoEdited = {});
    BasePage *page() const { return m_page; }
    const QString &graphicId() const { return m_graphicId; }

    // Restarts the single timer.
    void stage(const QString &path, const QJsonValue &value);
    void unstage(const QString &path) { m_staged.remove(path); }
    bool isStaged(const QString &path) const { return m_staged.contains(path); }
    // The staged value, else `stored`.
    QJsonValue pendingOr(const QString &path, const QJsonValue &stored) const;
    bool hasPending() const { return !m_staged.isEmpty(); }
    // Writes what is staged now; a no-op when nothing is.
    Status flush();
    // Writes `changes` as one update of the target graphic at once (after what is staged).
    Status commitNow(const QJsonObject &changes);

    // The update a set of staged paths makes of a graphic whose configuration is `config`.
    static QJsonObject graphicChanges(const QJsonObject &staged, const QJsonObject &config);
    // What of an edit of one graphic also applies to another selected with it.
    static QJsonObject sharedEdit(const QJsonObject &staged, bool sameType);

signals:
    // After every write; a refused write says why.
    void committed(const Status &status);

private:
    Status write(const QJsonObject &staged);
    Status writeGraphic(const QString &graphicId, const QJsonObject &staged);

    Clock &m_clock;
    SingleTimer m_timer;
    QPointer<BasePage> m_page;
    QString m_graphicId;
    QStringList m_alsoEdited;
    QJsonObject m_staged;
};

} // namespace velmora
