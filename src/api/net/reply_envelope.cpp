/*
 * Unwraps reply bodies: envelopeData picks the payload, and readPagedList builds on it to fill a
 * PagedList, with defaults that describe one full page.
 */
#include "api/net/reply_envelope.h"

#include <QJsonObject>

namespace velmora {

QJsonValue envelopeData(const QJsonValue &body)
{
    if (body.isObject()) {
        const QJsonObject o = body.toObject();
        // A null member counts as present, so {"data": null} yields null and not the envelope.
        if (o.contains(u"data") && !o.value(u"data").isUndefined())
            return o.value(u"data");
    }
    return body;
}

PagedList readPagedList(const QJsonValue &body)
{
    PagedList list;
    QJsonValue data = envelopeData(body);
    QJsonObject pagination = body.toObject().value(u"pagination").toObject();
    // Some services nest the paged list inside the envelope's data.
    if (data.isObject() && data.toObject().value(u"data").isArray()) {
        pagination = data.toObject().value(u"pagination").toObject();
        data = data.toObject().value(u"data");
    }
    list.items = data.toArray();
    // Without pagination, five items give total 5 and pageSize 5, with page and totalPages at 1.
    list.total = pagination.value(u"total").toInt(int(list.items.size()));
    list.pageSize = pagination.value(u"pageSize").toInt(int(list.items.size()));
    list.page = std::max(1, pagination.value(u"page").toInt(1));
    list.totalPages = std::max(1, pagination.value(u"totalPages").toInt(1));
    return list;
}

} // namespace velmora
