/*
 * Turns loosely shaped chart data, JSON values or plain text, into the series, pie slices and
 * timed samples that charts draw. Each public function first passes its input through parsed, so
 * JSON kept inside a text property takes the same path as a real JSON value. Items that cannot be
 * read as numbers become NaN instead of being dropped, which keeps the later points at their own
 * index.
 */
#include "packages/plugins/common/chart_data.h"

#include "packages/plugins/common/chart_theme.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace velmora::plugins {
namespace {

// Text holding JSON is read as JSON; other text stays text.
QJsonValue parsed(const QJsonValue &data)
{
    if (!data.isString())
        return data;
    const QByteArray text = data.toString().trimmed().toUtf8();
    // Text that looks like JSON but fails to parse falls through and is returned unchanged, so
    // callers go on to read it as separated text.
    if (text.startsWith('[') || text.startsWith('{')) {
        const QJsonDocument doc = QJsonDocument::fromJson(text);
        if (doc.isArray())
            return doc.array();
        if (doc.isObject())
            return doc.object();
    }
    return data;
}

double numberOf(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    bool ok = false;
    // Going through text lets "12.5" count as a number, while null, booleans and nested arrays
    // give text that does not parse and so end as NaN.
    const double n = v.toVariant().toString().trimmed().toDouble(&ok);
    return ok ? n : NAN;
}

chart::Series indexed(std::vector<double> ys, const QString &name)
{
    chart::Series s;
    s.name = name;
    s.y = std::move(ys);
    for (size_t i = 0; i < s.y.size(); ++i)
        s.x.push_back(double(i));
    return s;
}

} // namespace

std::vector<chart::Series> seriesFrom(const QJsonValue &data, const QStringList &names)
{
    const QJsonValue value = parsed(data);
    std::vector<std::vector<double>> rows;
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        // The first element alone decides the layout. In a nested array, a later element that is
        // not an array yields an empty series, so the rows after it keep their names.
        const bool nested = !array.isEmpty() && array.first().isArray();
        if (nested) {
            for (const QJsonValue &row : array) {
                std::vector<double> ys;
                for (const QJsonValue &v : row.toArray())
                    ys.push_back(numberOf(v));
                rows.push_back(std::move(ys));
            }
        } else {
            std::vector<double> ys;
            for (const QJsonValue &v : array)
                ys.push_back(numberOf(v.isObject() ? v.toObject().value(QLatin1String("value")) : v));
            rows.push_back(std::move(ys));
        }
    } else if (value.isDouble()) {
        rows.push_back({value.toDouble()});
    } else {
        // "1,2;3" gives two series, [1, 2] and [3]. Blank parts are skipped before names are
        // assigned, so in "1;;3" the 3 takes the second name.
        for (const QString &part : value.toString().split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!part.trimmed().isEmpty())
                rows.push_back(numberList(part));
    }
    std::vector<chart::Series> out;
    for (size_t i = 0; i < rows.size(); ++i)
        out.push_back(indexed(std::move(rows[i]), qsizetype(i) < names.size() ? names[qsizetype(i)] : QString()));
    return out;
}

std::vector<chart::PieSlice> slicesFrom(const QJsonValue &data)
{
    const QJsonValue value = parsed(data);
    std::vector<chart::PieSlice> out;
    if (value.isArray()) {
        for (const QJsonValue &v : value.toArray()) {
            const QJsonObject o = v.toObject();
            chart::PieSlice slice{o.value(QLatin1String("name")).toString(), numberOf(o.value(QLatin1String("value")))};
            if (o.value(QLatin1String("color")).isString())
                slice.color = QColor(o.value(QLatin1String("color")).toString());
            out.push_back(slice);
        }
        return out;
    }
    for (const QString &part : textList(value.toString())) {
        const qsizetype colon = part.lastIndexOf(QLatin1Char(':'));
        const QString name = colon < 0 ? QString() : part.left(colon).trimmed();
        bool ok = false;
        const double n = part.mid(colon + 1).trimmed().toDouble(&ok);
        out.push_back({name, ok ? n : NAN});
    }
    return out;
}

chart::Series samplesFrom(const QJsonValue &data)
{
    chart::Series s;
    const QJsonValue value = parsed(data);
    const QJsonArray array = value.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue v = array.at(i);
        // A bare number takes its time from its position, so index 3 lands at 3000 ms.
        const double t = v.isArray() ? numberOf(v.toArray().at(0)) : double(i) * 1000;
        // The comparison is with the last sample kept, and equal times pass. Skipping before
        // either push keeps x and y the same length.
        if (!std::isfinite(t) || (!s.x.empty() && t < s.x.back()))
            continue; // time runs forwards only
        s.x.push_back(t);
        s.y.push_back(numberOf(v.isArray() ? v.toArray().at(1) : v));
    }
    return s;
}

} // namespace velmora::plugins
