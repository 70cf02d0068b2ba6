/*
 * Supplies the filter and driver script texts and the sample inputs for test runs. wrapFilterBody
 * and filterBodyOf are counterparts: one puts the function around a body, the other cuts it out
 * again. The example filter returns number, unit, color, text and raw; the driver templates read
 * these fields from data, and driverTestData has the same shape. The scripts are plain text here
 * and nothing in this code runs them.
 */
#include "data/pipeline/script_templates.h"

namespace velmora::data::script_templates {

QString wrapFilterBody(const QString &body)
{
    // The line break before the brace matters when the body ends in a // comment, which would
    // otherwise swallow the brace.
    return QLatin1String(FILTER_PREFIX) + body + QStringLiteral("\n}");
}

QString filterBodyOf(const QString &stored)
{
    // A plain text search, so the words must stand exactly like this, with one space between them.
    // A bare body without the function header gives the default.
    if (!stored.contains(QLatin1String("function filter")))
        return QLatin1String(DEFAULT_FILTER_BODY);
    // The first opening and the last closing brace belong to the function itself, so braces inside
    // the body, as in "return {a: 1};", stay part of it.
    const qsizetype open = stored.indexOf(u'{');
    const qsizetype close = stored.lastIndexOf(u'}');
    // Also covers a missing closing brace, where close is -1.
    if (open < 0 || close <= open)
        return QLatin1String(DEFAULT_FILTER_BODY);
    // "function filter(data, res) {\n  return data;\n}" gives "\n  return data;\n" here, and the
    // two steps below reduce it to "  return data;".
    QString body = stored.mid(open + 1, close - open - 1);
    // Removes just the line break that FILTER_PREFIX ends with. The indentation and any further
    // blank lines at the top belong to the body.
    if (body.startsWith(u'\n'))
        body.remove(0, 1);
    // Takes off the line break added by wrapFilterBody along with other trailing whitespace, so a
    // body that ended in blank lines comes back without them.
    while (!body.isEmpty() && body.back().isSpace())
        body.chop(1);
    return body;
}

QString exampleFilterBody()
{
    // The limits are strict: 80 still gets '#f0a020' and 50 still gets '#18a058'. Text that is no
    // number, such as "abc", gives number 0 with the grey '#909399' and keeps the text.
    // Number(null) is 0 in JavaScript, so null takes the numeric path and reads "0.0" plus the
    // unit.
    return QStringLiteral(
        "  const number = Number(data);\n"
        "  if (isNaN(number)) {\n"
        "    return { number: 0, unit: res.unit || '', color: '#909399', text: String(data), raw: data };\n"
        "  }\n"
        "  const unit = res.unit || '℃';\n"
        "  const color = number > 80 ? '#d03050' : number > 50 ? '#f0a020' : '#18a058';\n"
        "  return { number, unit, color, text: number.toFixed(1) + unit, raw: data };");
}

const QList<DriverTemplate> &driverTemplates()
{
    // Built once on the first call, so the returned reference stays valid. The scripts need a
    // filter that returns fields such as number, text and color, as the example filter does. In
    // "alarm-check" 81 raises a critical alarm, 80 a warning, and 50 clears the alarms.
    // "multi-tag" tests other first because readTag gives null for a tag without a cached value.
    // Ids such as alarm_light_01 and tag_002 are literals that nothing here maps to a page's own.
    static const QList<DriverTemplate> templates{
        {QStringLiteral("value-to-color"), QStringLiteral("dataPanel.templateValueToColor"),
         QStringLiteral("api.setText(data.text);\n"
                        "api.setBackground(data.color);\n"
                        "api.setGraphicProps(context.graphicId, {\n"
                        "  'config.style.color': data.number > 50 ? '#ffffff' : '#333333'\n"
                        "});")},
        {QStringLiteral("value-to-text"), QStringLiteral("dataPanel.templateValueToText"),
         QStringLiteral("api.setText(Number(data.number).toFixed(2) + ' ' + (data.unit || ''));\n"
                        "api.setBackground(data.color);")},
        {QStringLiteral("alarm-check"), QStringLiteral("dataPanel.templateAlarmCheck"),
         QStringLiteral("if (data.number > 80) {\n"
                        "  api.triggerAlarm('critical', context.tagName + ' is ' + data.text);\n"
                        "  api.showGraphic('alarm_light_01');\n"
                        "} else if (data.number > 50) {\n"
                        "  api.triggerAlarm('warning', context.tagName + ' is ' + data.text);\n"
                        "  api.hideGraphic('alarm_light_01');\n"
                        "} else {\n"
                        "  api.clearAlarm();\n"
                        "  api.hideGraphic('alarm_light_01');\n"
                        "}\n"
                        "api.setText(data.text);\n"
                        "api.setBackground(data.color);")},
        {QStringLiteral("graphic-linkage"), QStringLiteral("dataPanel.templateGraphicLinkage"),
         QStringLiteral("if (data.number > 0) {\n"
                        "  api.showGraphic('running_indicator');\n"
                        "  api.hideGraphic('stopped_indicator');\n"
                        "} else {\n"
                        "  api.hideGraphic('running_indicator');\n"
                        "  api.showGraphic('stopped_indicator');\n"
                        "}\n"
                        "api.setText(data.text);")},
        {QStringLiteral("post-process"), QStringLiteral("dataPanel.templatePostProcess"),
         QStringLiteral("api.setText(data.text);\n"
                        "api.setBackground(data.color);\n"
                        "api.httpPost('/api/log', {\n"
                        "  tagId: context.tagId, value: data.number, unit: data.unit, timestamp: Date.now()\n"
                        "});")},
        {QStringLiteral("multi-tag"), QStringLiteral("dataPanel.templateMultiTag"),
         QStringLiteral("const other = api.readTag('tag_002');\n"
                        "if (other && data.number > other.value) {\n"
                        "  api.setBackground('#d03050');\n"
                        "  api.triggerAlarm('warning', context.tagName + ' exceeds tag_002');\n"
                        "} else {\n"
                        "  api.setBackground(data.color);\n"
                        "}\n"
                        "api.setText(data.text);")},
    };
    return templates;
}

QJsonObject filterTestContext()
{
    // Uses keys that graphic_data::filterContext also produces, without those of the data source.
    return {{QStringLiteral("tagId"), QStringLiteral("tag_001")},
            {QStringLiteral("tagName"), QStringLiteral("温度传感器1")},
            {QStringLiteral("quality"), QStringLiteral("good")},
            {QStringLiteral("dataType"), QStringLiteral("float64")},
            {QStringLiteral("unit"), QStringLiteral("℃")},
            {QStringLiteral("minValue"), 0},
            {QStringLiteral("maxValue"), 100}};
}

QJsonObject driverTestData()
{
    // This is what the example filter returns for 25.5 with the unit above: 25.5 is not over 50,
    // hence '#18a058', and toFixed(1) gives "25.5℃". A change to that filter's fields or colors
    // needs the same change here.
    return {{QStringLiteral("number"), 25.5},
            {QStringLiteral("unit"), QStringLiteral("℃")},
            {QStringLiteral("color"), QStringLiteral("#18a058")},
            {QStringLiteral("text"), QStringLiteral("25.5℃")},
            {QStringLiteral("raw"), 25.5}};
}

QJsonObject driverTestContext()
{
    // Names the same tag as filterTestContext, so both test runs describe one tag.
    return {{QStringLiteral("tagId"), QStringLiteral("tag_001")},
            {QStringLiteral("tagName"), QStringLiteral("温度传感器1")},
            {QStringLiteral("graphicId"), QStringLiteral("btn_01")},
            {QStringLiteral("graphicName"), QStringLiteral("温度按钮")}};
}

} // namespace velmora::data::script_templates
