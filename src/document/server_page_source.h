#pragma once

#include "document/page_source.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace velmora {

class PageService;

// The pages of a server project. Opening reads the project's outline: every
// page an outline until read by name and folder. Saves write the pages by
// folder, with the preview pictures of the current page. The source knows the
// name the server stores each page under, so renames, moves and deletes of
// stored pages go to the server first.
class ServerPageSource final : public QObject, public PageSource
{
    Q_OBJECT
public:
    ServerPageSource(PageService &pages, const QString &projectId, QObject *parent = nullptr);

    void load(Loaded done) override;
    void readPage(const QString &pageId, const QString &folder, PageRead done) override;
    void forgetReads() override;
    void save(const SaveSnapshot &snapshot, Saved done) override;
    void renamePage(const QString &pageId, const QString &folder, const QString &newName, Renamed done) override;
    void movePage(const QString &pageId, const QString &fromFolder, const QString &toFolder, Done done) override;
    void removePage(const QString &pageId, const QString &folder, Done done) override;

private:
    Result<LoadedProject> fromOutline(const QJsonObject &outline);
    QJsonObject outlineRecord(const QJsonObject &entry, const QString &id, const QString &folder) const;
    QJsonObject resolvedRecord(QJsonObject record, const QString &folder) const;

    PageService &m_pages;
    QString m_projectId;
    QHash<QString, QString> m_serverName; // page id -> the name the server stores it under
};

} // namespace velmora
