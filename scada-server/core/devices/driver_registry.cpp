/*
 * Describes the connection settings of each supported protocol as JSON-schema-like properties and
 * uses that one description for everything else: the form sent to clients, the default values, the
 * checks on a connection, and the handling of secrets. The table is filled once in the constructor
 * and only read afterwards. Secrets leave through masked() with a placeholder in their place, and
 * merge() puts the stored value back when that placeholder returns, so the two must agree on
 * SECRET_MASK and on which keys are secret.
 */
#include "scada-server/core/devices/driver_registry.h"

#include <cmath>

namespace velmora::server {

namespace {
// An empty fallback leaves "default" out altogether, and defaultConnection() then skips the field.
// The description is dereferenced, so it must not be null.
QJsonObject text(const char *title, const QString &fallback = {}, const char *description = "")
{
    QJsonObject p{{QStringLiteral("type"), QStringLiteral("string")}, {QStringLiteral("title"), QLatin1String(title)}};
    if (!fallback.isEmpty())
        p.insert(QStringLiteral("default"), fallback);
    if (*description)
        p.insert(QStringLiteral("description"), QLatin1String(description));
    return p;
}

// The "secret" flag is an addition to the usual schema words; isSecret() reads it.
QJsonObject secret(const char *title)
{
    QJsonObject p = text(title);
    p.insert(QStringLiteral("secret"), true);
    return p;
}

// Both bounds are inclusive when validate() applies them.
QJsonObject number(const char *title, double fallback, double minimum, double maximum)
{
    return {{QStringLiteral("type"), QStringLiteral("number")},
            {QStringLiteral("title"), QLatin1String(title)},
            {QStringLiteral("default"), fallback},
            {QStringLiteral("minimum"), minimum},
            {QStringLiteral("maximum"), maximum}};
}

// The property keeps its own default, which should be one of the values: defaultConnection() hands
// it out and validate() would refuse it otherwise.
QJsonObject choice(QJsonObject property, const QJsonArray &values)
{
    property.insert(QStringLiteral("enum"), values);
    return property;
}

QJsonObject problem(const QString &field, const QString &message)
{
    return {{QStringLiteral("field"), field}, {QStringLiteral("message"), message}};
}

// Blank text counts as absent, but 0 and false count as given, so a QoS of 0 or a rack of 0 is
// still checked as a value.
bool present(const QJsonValue &value)
{
    return !value.isUndefined() && !value.isNull() && !(value.isString() && value.toString().trimmed().isEmpty());
}
} // namespace

const DriverRegistry &DriverRegistry::instance()
{
    // Built on the first call; C++ guarantees that this happens once even when several threads
    // arrive together.
    static const DriverRegistry registry;
    return registry;
}

// A required field may also have a default. The default only fills in forms: validate() never
// applies it, so a Modbus TCP connection without a port is refused even though 502 is offered.
DriverRegistry::DriverRegistry()
{
    const QJsonObject host = text("Host", {}, "IP address or host name of the device");
    const QJsonObject unitId = number("Unit id", 1, 0, 255);
    const QJsonObject timeout = number("Timeout (ms)", 3000, 100, 60000);
    add(QStringLiteral("modbus_tcp"), QStringLiteral("Modbus TCP"), QStringLiteral("Modbus over TCP/IP"),
        {{QStringLiteral("host"), host},
         {QStringLiteral("port"), number("Port", 502, 1, 65535)},
         {QStringLiteral("unitId"), unitId},
         {QStringLiteral("timeout"), timeout}},
        {QStringLiteral("host"), QStringLiteral("port")});
    // Baud rate, data bits and stop bits carry both a range and a list of values. The list is the
    // stricter of the two: 10000 lies between 1200 and 115200 but is not an allowed rate.
    add(QStringLiteral("modbus_rtu"), QStringLiteral("Modbus RTU"), QStringLiteral("Modbus over a serial line"),
        {{QStringLiteral("serialPort"), text("Serial port", {}, "e.g. /dev/ttyUSB0 or COM3")},
         {QStringLiteral("baudRate"), choice(number("Baud rate", 9600, 1200, 115200),
                                             {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})},
         {QStringLiteral("parity"),
          choice(text("Parity", QStringLiteral("none")),
                 {QStringLiteral("none"), QStringLiteral("even"), QStringLiteral("odd")})},
         {QStringLiteral("dataBits"), choice(number("Data bits", 8, 7, 8), {7, 8})},
         {QStringLiteral("stopBits"), choice(number("Stop bits", 1, 1, 2), {1, 2})},
         {QStringLiteral("unitId"), unitId},
         {QStringLiteral("timeout"), timeout}},
        {QStringLiteral("serialPort"), QStringLiteral("baudRate")});
    add(QStringLiteral("opc_ua"), QStringLiteral("OPC UA"), QStringLiteral("OPC Unified Architecture client"),
        {{QStringLiteral("endpointUrl"),
          text("Endpoint URL", QStringLiteral("opc.tcp://localhost:4840"), "Begins with opc.tcp://")},
         {QStringLiteral("securityMode"),
          choice(text("Security mode", QStringLiteral("None")),
                 {QStringLiteral("None"), QStringLiteral("Sign"), QStringLiteral("SignAndEncrypt")})},
         {QStringLiteral("securityPolicy"),
          choice(text("Security policy", QStringLiteral("None")),
                 {QStringLiteral("None"), QStringLiteral("Basic128Rsa15"), QStringLiteral("Basic256"),
                  QStringLiteral("Basic256Sha256")})},
         {QStringLiteral("username"), text("User name")},
         {QStringLiteral("password"), secret("Password")}},
        {QStringLiteral("endpointUrl")});
    add(QStringLiteral("mqtt"), QStringLiteral("MQTT"), QStringLiteral("MQTT subscriber"),
        {{QStringLiteral("brokerUrl"), text("Broker URL", QStringLiteral("mqtt://localhost:1883"))},
         {QStringLiteral("clientId"), text("Client id")},
         {QStringLiteral("topic"), text("Topic", {}, "Topic filter the device publishes on")},
         {QStringLiteral("qos"), choice(number("QoS", 0, 0, 2), {0, 1, 2})},
         {QStringLiteral("username"), text("User name")},
         {QStringLiteral("password"), secret("Password")},
         {QStringLiteral("token"), secret("Access token")}},
        {QStringLiteral("brokerUrl"), QStringLiteral("topic")});
    add(QStringLiteral("siemens_s7"), QStringLiteral("Siemens S7"), QStringLiteral("S7 communication over ISO-on-TCP"),
        {{QStringLiteral("host"), host},
         {QStringLiteral("port"), number("Port", 102, 1, 65535)},
         {QStringLiteral("rack"), number("Rack", 0, 0, 7)},
         {QStringLiteral("slot"), number("Slot", 1, 0, 31)},
         {QStringLiteral("timeout"), timeout}},
        {QStringLiteral("host")});
    // Nothing is required here, so an empty connection passes validate().
    add(QStringLiteral("virtual"), QStringLiteral("Virtual"), QStringLiteral("Simulated values, no field connection"),
        {{QStringLiteral("intervalMs"), number("Update interval (ms)", 1000, 100, 3600000)}}, {});
}

// The protocol is the lookup key used by all other methods; m_order separately keeps the sequence
// of the add() calls.
void DriverRegistry::add(const QString &protocol, const QString &name, const QString &description,
                         const QJsonObject &properties, const QStringList &required)
{
    m_drivers.insert(protocol, {name, description, properties, required});
    m_order.append(protocol);
}

// An unknown protocol is no error here: it gives empty texts and an empty default connection. The
// version and status are the same fixed texts for every driver.
QJsonObject DriverRegistry::plugin(const QString &protocol) const
{
    const Driver driver = m_drivers.value(protocol);
    return {{QStringLiteral("protocol"), protocol},
            {QStringLiteral("name"), driver.name},
            {QStringLiteral("description"), driver.description},
            {QStringLiteral("version"), QStringLiteral("1.0.0")},
            {QStringLiteral("status"), QStringLiteral("active")},
            {QStringLiteral("defaultConnection"), defaultConnection(protocol)}};
}

QJsonObject DriverRegistry::schema(const QString &protocol) const
{
    const Driver driver = m_drivers.value(protocol);
    return {{QStringLiteral("type"), QStringLiteral("object")},
            {QStringLiteral("properties"), driver.properties},
            {QStringLiteral("required"), QJsonArray::fromStringList(driver.required)}};
}

// Fields without a default are left out, not set to empty. For modbus_tcp this gives port 502,
// unitId 1 and timeout 3000 but no host, so the result does not pass validate() until a host is
// filled in.
QJsonObject DriverRegistry::defaultConnection(const QString &protocol) const
{
    QJsonObject defaults;
    const QJsonObject properties = m_drivers.value(protocol).properties;
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        const QJsonValue fallback = it.value().toObject().value(QStringLiteral("default"));
        if (!fallback.isUndefined())
            defaults.insert(it.key(), fallback);
    }
    return defaults;
}

// Collects every problem instead of stopping at the first, so a form can mark all its bad fields
// at once; an empty array means the connection is valid. Keys the driver does not know are not
// reported.
QJsonArray DriverRegistry::validate(const QString &protocol, const QJsonObject &connection) const
{
    // Must come before the find() below, whose result is dereferenced without a test.
    if (!has(protocol))
        return {problem(QStringLiteral("driver"), QStringLiteral("Unknown driver \"%1\"").arg(protocol))};
    const Driver &driver = *m_drivers.find(protocol);
    QJsonArray errors;
    for (const QString &name : driver.required) {
        if (!present(connection.value(name)))
            errors.append(problem(name, QStringLiteral("%1 is required").arg(name)));
    }
    for (auto it = driver.properties.begin(); it != driver.properties.end(); ++it) {
        const QJsonValue value = connection.value(it.key());
        // A missing required field was already reported above and a missing optional one is fine,
        // so neither goes through the type checks.
        if (!present(value))
            continue;
        const QJsonObject p = it.value().toObject();
        const QString type = p.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("number")) {
            if (!value.isDouble() || !std::isfinite(value.toDouble())) {
                errors.append(problem(it.key(), QStringLiteral("%1 must be a number").arg(it.key())));
                // A value of the wrong type gets this one error; range and list would only add
                // noise.
                continue;
            }
            const double n = value.toDouble();
            // A property without a bound is unlimited on that side.
            const double min = p.value(QStringLiteral("minimum")).toDouble(-INFINITY);
            const double max = p.value(QStringLiteral("maximum")).toDouble(INFINITY);
            // No continue here, so a number can fail both range and list: a baud rate of 300 gives
            // two errors, 10000 only the one from the list.
            if (n < min || n > max)
                errors.append(problem(it.key(), QStringLiteral("%1 must be between %2 and %3").arg(it.key()).arg(min).arg(max)));
        } else if (type == QLatin1String("string") && !value.isString()) {
            errors.append(problem(it.key(), QStringLiteral("%1 must be text").arg(it.key())));
            continue;
        } else if (type == QLatin1String("boolean") && !value.isBool()) {
            errors.append(problem(it.key(), QStringLiteral("%1 must be true or false").arg(it.key())));
            continue;
        }
        const QJsonArray allowed = p.value(QStringLiteral("enum")).toArray();
        if (!allowed.isEmpty() && !allowed.contains(value))
            errors.append(problem(it.key(), QStringLiteral("%1 is not one of the allowed values").arg(it.key())));
    }
    // The schema has no word for a prefix, so this rule stands on its own. The comparison is
    // case-sensitive.
    if (protocol == QLatin1String("opc_ua") && present(connection.value(QStringLiteral("endpointUrl")))
        && !connection.value(QStringLiteral("endpointUrl")).toString().startsWith(QLatin1String("opc.tcp://")))
        errors.append(problem(QStringLiteral("endpointUrl"), QStringLiteral("endpointUrl must begin with opc.tcp://")));
    return errors;
}

// The key is compared as a whole and without regard to case, so "privateKey" matches "privatekey";
// entries in the list must therefore be lower case. The name test does not need a known protocol,
// while the flag in the schema does.
bool DriverRegistry::isSecret(const QString &protocol, const QString &key) const
{
    // Names that hold secrets are masked even where a form forgot to mark them.
    static const QStringList SECRET_NAMES{QStringLiteral("password"), QStringLiteral("passphrase"),
                                          QStringLiteral("secret"),   QStringLiteral("token"),
                                          QStringLiteral("apikey"),   QStringLiteral("privatekey"),
                                          QStringLiteral("cert")};
    return SECRET_NAMES.contains(key.toLower())
           || m_drivers.value(protocol).properties.value(key).toObject().value(QStringLiteral("secret")).toBool();
}

// Builds the connection to store from what a client sent. Only the driver's own properties
// survive, and ordinary fields come from incoming alone: one that is left out is dropped, not kept
// from stored.
QJsonObject DriverRegistry::merge(const QString &protocol, const QJsonObject &stored, const QJsonObject &incoming) const
{
    QJsonObject out;
    const QJsonObject properties = m_drivers.value(protocol).properties;
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        const QString &key = it.key();
        const QJsonValue value = incoming.value(key);
        // A secret left out or still masked means "unchanged". With a stored password "old",
        // sending the mask keeps "old", sending "new" replaces it, and sending null or empty text
        // clears it. If nothing is stored, the key is left out, so the mask itself is not saved as
        // a password.
        if (isSecret(protocol, key) && (value.isUndefined() || value == QJsonValue(SECRET_MASK))) {
            if (stored.contains(key))
                out.insert(key, stored.value(key));
        } else if (!value.isUndefined() && !value.isNull()) {
            out.insert(key, value);
        }
    }
    return out;
}

// Works on a copy and walks the connection's own keys, not the schema's, so keys the driver does
// not list are tested by name as well.
QJsonObject DriverRegistry::masked(const QString &protocol, const QJsonObject &connection) const
{
    QJsonObject out = connection;
    for (auto it = out.begin(); it != out.end(); ++it) {
        // An empty secret stays empty, which lets a form tell "not set" from "set but hidden".
        if (isSecret(protocol, it.key()) && !it.value().toString().isEmpty())
            it.value() = SECRET_MASK;
    }
    return out;
}

} // namespace velmora::server
