#pragma once

#include "scada-server/core/api/api_reply.h"
#include "scada-server/core/auth/token_signer.h"
#include "scada-server/core/store/database.h"

#include <QJsonArray>
#include <QJsonObject>

namespace velmora::server {

struct TemplateQuery
{
    int page = 1;
    int pageSize = 20;
    QString keyword;
    QString status;     // "draft", "published", "deprecated"; empty for all
    QString deviceType; // empty for all
};

// Device templates: the tags a device of one kind carries. A template record is
// {id, name, deviceType, driver, industry, category, description, version, status, tags, deviceCount,
//  createdAt, updatedAt}; `tags` are tag records without ids. Changing the tags makes a new version.
class DeviceTemplateRepository
{
public:
    DeviceTemplateRepository(Database &db, Clock clock) : m_db(db), m_clock(std::move(clock)) {}

    Outcome<QPair<QJsonArray, qint64>> list(const TemplateQuery &query);
    Outcome<QJsonObject> get(const QString &templateId);
    Outcome<QJsonObject> create(const QJsonObject &body);
    Outcome<QJsonObject> update(const QString &templateId, const QJsonObject &body);
    Outcome<void> remove(const QString &templateId);
    Outcome<QJsonObject> setStatus(const QString &templateId, const QString &status);
    Outcome<QJsonObject> clone(const QString &templateId);
    // The devices made from the template: {id, projectId, deviceCode, deviceName, templateVersion}.
    Outcome<QJsonArray> devices(const QString &templateId, const QString &projectId = {});
    // {industries: [{name, categories: [{name, templates: [{id, name, deviceType}]}]}]}
    Outcome<QJsonObject> index();

private:
    Outcome<QJsonObject> checked(const QJsonObject &merged);
    Outcome<QJsonObject> write(const QString &templateId, const QJsonObject &record, int version);

    Database &m_db;
    Clock m_clock;
};

} // namespace velmora::server
