#pragma once

#include "scada-server/core/api/api_reply.h"
#include "scada-server/core/auth/token_signer.h"
#include "scada-server/core/store/database.h"

#include <QJsonArray>
#include <QJsonObject>

namespace velmora::server {

// The data tags of devices. A tag record is {id, deviceId, name, address, dataType ("float", "int",
// "bool"), unit, decimalPlaces, writable, description, simulation, createdAt, updatedAt}. The id is what
// pages bind to and the live channel subscribes: unique on the server, given by the client or made
// from the device code and the name. A template tag may carry a `key` (a-z, 0-9, _): the tags it
// gives devices are then "<device code>.<key>".
class DeviceTagRepository
{
public:
    DeviceTagRepository(Database &db, Clock clock) : m_db(db), m_clock(std::move(clock)) {}

    Outcome<QJsonArray> list(const QString &deviceId);
    Outcome<QJsonObject> get(const QString &deviceId, const QString &tagId);
    Outcome<QJsonObject> create(const QString &deviceId, const QJsonObject &body);
    Outcome<QJsonObject> update(const QString &deviceId, const QString &tagId, const QJsonObject &body);
    Outcome<void> remove(const QString &deviceId, const QString &tagId);
    // Makes the device's tags those of `tags` (template tag records): tags of the same name keep
    // their id, so pages bound to them keep working; the others are removed. One transaction.
    Outcome<QJsonArray> replaceAll(const QString &deviceId, const QJsonArray &tags);

    // A tag record checked and normalised (without id and device); one detail per bad field.
    static Outcome<QJsonObject> normalised(const QJsonObject &body);

private:
    // "<device code>.<stem>", or with the project in front when another project has that one.
    Outcome<QString> freshId(const QString &deviceId, const QString &stem);
    Outcome<QJsonObject> insert(const QString &deviceId, const QString &tagId, const QJsonObject &tag, int order);

    Database &m_db;
    Clock m_clock;
};

} // namespace velmora::server
