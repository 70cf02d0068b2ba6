#pragma once

#include "scada-server/core/api/api_reply.h"
#include "scada-server/core/auth/token_signer.h"
#include "scada-server/core/store/database.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace velmora::server {

// The editable fields of a position, already checked by the caller.
struct PositionFields
{
    QString name;
    QString code;
    QString description;
    int sortOrder = 0;
};

// The positions table (job titles users can be given).
class PositionRepository
{
public:
    PositionRepository(Database &db, Clock clock) : m_db(db), m_clock(std::move(clock)) {}

    Outcome<QJsonArray> list();
    // `id` is the path parameter as sent.
    Outcome<QJsonObject> get(const QString &id);
    Outcome<QJsonObject> create(const PositionFields &fields);
    Outcome<QJsonObject> update(const QString &id, const PositionFields &fields);
    Outcome<void> remove(const QString &id);

private:
    Outcome<QJsonObject> stored(const QVariant &id);

    Database &m_db;
    Clock m_clock;
};

} // namespace velmora::server
