#pragma once

#include "core/base/result.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

class Clock;
class LocalStore;

// The page templates the editor's "+" gallery offers: the built-in ones and
// the user's own. velmora-server keeps no page templates yet, so the user's
// templates live in local storage under LOCAL_KEY, which is where they go
// whenever the server's template service is unavailable.
class PageTemplateStore
{
public:
    static constexpr char LOCAL_KEY[] = "xq-canvas-page-templates";
    static constexpr int MAX_NAME_LENGTH = 100;

    struct Category
    {
        QString key;
        QString messageKey;
        QString icon;
    };
    static const QList<Category> &categories();

    // Without a local store the user's templates last as long as this store.
    PageTemplateStore(LocalStore *local, Clock &clock);

    // The user's templates, newest first, then the built-in ones.
    QList<QJsonObject> allTemplates() const;
    // Of a category ("all" for every one) whose name, description or a tag contains `keyword`, ignoring case.
    QList<QJsonObject> filtered(const QString &category, const QString &keyword) const;
    std::optional<QJsonObject> findTemplate(const QString &id) const;

    // `info` carries name, description, category, icon, pageConfig, graphics and tags; the stored template
    // gets its id, source "user", author "current-user", version and times.
    Result<QJsonObject> saveAsTemplate(const QJsonObject &info);
    // Only the user's own templates can go.
    Status deleteTemplate(const QString &id);

private:
    void loadLocal();
    Status storeLocal();
    QString newId() const;

    LocalStore *m_local;
    Clock &m_clock;
    QList<QJsonObject> m_user;
};

} // namespace velmora
