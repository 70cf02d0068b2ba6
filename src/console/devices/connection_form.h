#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <optional>

namespace velmora {

// One setting of a driver's connection form, as the server describes it.
struct ConnectionProperty
{
    QString name;
    QString type; // "string", "number", "boolean"
    QString title;
    QJsonValue defaultValue;
    std::optional<double> minimum, maximum;
    QJsonArray choices; // `enum`
    QString description;
    bool required = false;
    bool secret = false; // write-only: never shown, sent only when typed

    QString label() const { return title.isEmpty() ? name : title; }
};

// A driver's connection settings: the server's form description and the
// values being edited. Secrets are write-only: an edited device shows them
// empty, and the body carries them only when the user typed one.
class ConnectionForm
{
public:
    // The form description: an object description with `properties` and `required`.
    static QList<ConnectionProperty> readSchema(const QJsonValue &schema);
    // Whether a setting holds a secret ("password", "secret", "token", ... in any case).
    static bool isSecretKey(const QString &name);
    // Settings the form shows with its own fields instead of generic rows.
    static QStringList ownFields(const QString &driver);

    ConnectionForm() = default;
    // An edited device's stored settings; secrets in them are dropped, never shown.
    ConnectionForm(const QString &driver, const QJsonObject &stored);

    // A new driver: its defaults overlaid by what was already entered.
    void setDriver(const QString &driver, const QJsonObject &defaultConnection, const QJsonValue &schema);
    QString driver() const { return m_driver; }
    const QList<ConnectionProperty> &properties() const { return m_properties; }
    // Generic rows: the schema's properties without the driver's own fields.
    QList<ConnectionProperty> genericRows() const;

    // The entered value, else the property's default (secrets: only what was typed).
    QJsonValue shownValue(const QString &name) const;
    // An empty number or text removes the value.
    void setValue(const QString &name, const QJsonValue &value);
    bool changed() const { return m_changed; }
    bool secretUnchanged(const QString &name) const { return isSecretKey(name) && !m_typedSecrets.contains(name); }

    // The settings to send: stored and entered values, secrets only when typed.
    QJsonObject body() const;

private:
    QString m_driver;
    QList<ConnectionProperty> m_properties;
    QJsonObject m_values;
    QSet<QString> m_typedSecrets;
    bool m_changed = false;
};

} // namespace velmora
