#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace velmora::server {

// The acquisition drivers a device can use, each with the form that describes its
// connection settings: {type: "object", properties: {name: {type, title, default,
// minimum, maximum, enum, description, secret}}, required}.
// Secret settings (passwords, keys, tokens) are write-only: stored, answered masked.
class DriverRegistry
{
public:
    static inline const QString SECRET_MASK = QStringLiteral("******");

    static const DriverRegistry &instance();

    bool has(const QString &protocol) const { return m_drivers.contains(protocol); }
    QStringList protocols() const { return m_order; }
    // {protocol, name, description, version, status, defaultConnection}
    QJsonObject plugin(const QString &protocol) const;
    QJsonObject schema(const QString &protocol) const;
    QJsonObject defaultConnection(const QString &protocol) const;

    // One {field, message} per problem; empty when the settings fit the driver's form.
    QJsonArray validate(const QString &protocol, const QJsonObject &connection) const;
    // The settings to store: known settings only (a previous driver's leftovers go);
    // a secret that is absent or still masked keeps its `stored` value, null clears it.
    QJsonObject merge(const QString &protocol, const QJsonObject &stored, const QJsonObject &incoming) const;
    // The settings as a client may see them: secrets that are set become SECRET_MASK.
    QJsonObject masked(const QString &protocol, const QJsonObject &connection) const;

private:
    DriverRegistry();
    void add(const QString &protocol, const QString &name, const QString &description, const QJsonObject &properties,
             const QStringList &required);
    bool isSecret(const QString &protocol, const QString &key) const;

    struct Driver
    {
        QString name;
        QString description;
        QJsonObject properties;
        QStringList required;
    };
    QHash<QString, Driver> m_drivers;
    QStringList m_order;
};

} // namespace velmora::server
