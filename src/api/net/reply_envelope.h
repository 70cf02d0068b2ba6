#pragma once

#include <QJsonArray>
#include <QJsonValue>

namespace velmora {

// The reply envelope {success, data, message, pagination}: `data` when
// present, otherwise the body itself, so bare results are accepted too.
QJsonValue envelopeData(const QJsonValue &body);

// A paged list {data: [...], pagination: {page, pageSize, total, totalPages}};
// a bare list reads as one page holding everything.
struct PagedList
{
    QJsonArray items;
    int page = 1;
    int pageSize = 0;
    int total = 0;
    int totalPages = 1;
};
PagedList readPagedList(const QJsonValue &body);

} // namespace velmora
