#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace velmora::data {

// One tag of one source, as the page stores it.
struct VariableRecord
{
    QString tagId;
    QString tagName;
    QString dataSourceId;
    QString dataType = QStringLiteral("float");
    QJsonObject extra; // unit, minValue, maxValue, dataSourceName, dataSourceType and run-time fields

    QString name() const { return tagName.isEmpty() ? tagId : tagName; }
    QJsonValue field(const QString &key) const { return extra.value(key); }
    static VariableRecord fromJSON(const QJsonObject &json);
    QJsonObject toJSON() const;
};

// Which graphic follows which tag (or, with `dataSourceId`, which whole source).
struct GraphicBindingRecord
{
    QString graphicId;
    QString graphicName;
    QString graphicType;
    QString tagId;
    QString dataSourceId;
    QString propertyPath;
    QString filterScript;
    QString driverScript;
    QJsonObject lastExecution;

    bool hasScript() const { return !filterScript.isEmpty() || !driverScript.isEmpty(); }
    static GraphicBindingRecord fromJSON(const QJsonObject &json);
    QJsonObject toJSON() const;
};

// A page's data sources, their variables and its graphic bindings: the page's `dataSource` field.
struct PageDataSourceGroup
{
    QString pageId;
    QList<QJsonObject> dataSources;
    QList<VariableRecord> variables;
    QList<GraphicBindingRecord> graphicBindings;
    QString projectId; // added when handed to the manager, never stored

    static PageDataSourceGroup fromJSON(const QJsonObject &json);
    QJsonObject toJSON() const;
};

} // namespace velmora::data
