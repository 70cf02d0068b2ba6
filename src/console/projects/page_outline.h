#pragma once

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

namespace velmora {

// One page of a project as the outline lists it.
struct PageEntry
{
    QString name;
    QString id;
    QString group; // empty: outside folders
    int width = 0;
    int height = 0;
};

// A project's pages by folder, read from the server's outline reply.
struct PageOutline
{
    int totalPageCount = 0;
    QStringList groups; // in the server's order
    QList<PageEntry> pages;

    // Accepts the envelope or the bare outline; unreadable members are skipped.
    static PageOutline fromReply(const QJsonValue &body);
    QList<PageEntry> pagesIn(const QString &group) const;
};

// Route addresses for a page: the editor opened on it, and its console preview tab.
namespace page_routes {
QString editor(const QString &projectId, const PageEntry &page);
QString preview(const QString &projectId, const PageEntry &page);
} // namespace page_routes

// The page writes of the management view; the program sends them through the
// window's page service (which keeps its read cache right).
class PageActions
{
public:
    using Done = std::function<void(bool ok, const QString &error)>;
    virtual ~PageActions() = default;
    virtual void rename(const QString &projectId, const PageEntry &page, const QString &newName, QObject *context,
                        Done done) = 0;
    virtual void move(const QString &projectId, const PageEntry &page, const QString &toGroup, QObject *context,
                      Done done) = 0;
    virtual void remove(const QString &projectId, const PageEntry &page, QObject *context, Done done) = 0;
};

} // namespace velmora
