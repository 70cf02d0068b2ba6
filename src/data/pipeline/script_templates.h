#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// The editor's filter and driver script texts: how a filter body is stored
// and shown, the example filter, the driver templates and the test inputs.
namespace velmora::data::script_templates {

inline constexpr char FILTER_PREFIX[] = "function filter(data, res) {\n";
inline constexpr char DEFAULT_FILTER_BODY[] = "  return data;";

// The stored form of a filter body: "function filter(data, res) {" + body + "}".
QString wrapFilterBody(const QString &body);
// The body the editor shows for a stored filter; the default body for anything else.
QString filterBodyOf(const QString &stored);
// Converts the input to {number, unit, color, text, raw}.
QString exampleFilterBody();

struct DriverTemplate
{
    QString key;      // "value-to-color", ...
    QString labelKey; // "dataPanel.templateValueToColor", ...
    QString script;
};
const QList<DriverTemplate> &driverTemplates();

// What the editor's test runs feed a filter without fetched items, and a driver script.
QJsonObject filterTestContext();
QJsonObject driverTestData();
QJsonObject driverTestContext();

} // namespace velmora::data::script_templates
