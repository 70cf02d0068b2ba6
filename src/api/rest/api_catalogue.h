#pragma once

#include "core/base/result.h"
#include "api/net/api_types.h"

#include <QHash>
#include <QStringList>

namespace velmora {

// One server operation as the catalogue table describes it.
struct CatalogueOperation
{
    QString group;
    QString name;
    QString method;
    QString path;          // relative to the base; "{name}" marks a parameter
    QStringList encoded;   // free-text segments (names, file names) the server decodes
    QStringList query;     // accepted query names; "*" accepts the caller's filter fields
    QStringList bodyKinds; // "none", "json", "empty", "multipart"
    ReplyKind reply = ReplyKind::Json;
    int timeoutMs = 15000; // 0: waits for the server (long exports and imports)
    bool silent = false;
    bool noRetry = false;
    bool controlWrite = false;

    QStringList pathParameters() const;
};

// Arguments of one call: path parameters, query, body.
struct OperationArgs
{
    QHash<QString, QString> path;
    QList<QPair<QString, QString>> query; // entries with empty values are not sent
    QJsonValue json;                      // JSON body when the operation takes one
    QList<FormPart> parts;                // multipart body
    std::optional<bool> silent;           // overrides the table's option
};

// The table of every server operation the client uses, read from the
// embedded catalogue.json (the stand-in server's tests read the same file).
class ApiCatalogue
{
public:
    static Result<ApiCatalogue> fromJson(const QByteArray &json);
    static const ApiCatalogue &builtIn();

    const CatalogueOperation *find(const QString &group, const QString &name) const;
    const QList<CatalogueOperation> &operations() const { return m_operations; }
    QStringList groups() const { return m_groupOrder; }

    // Builds the request; every path parameter is percent-encoded.
    static Result<ApiRequest> buildRequest(const CatalogueOperation &op, const OperationArgs &args);

private:
    QList<CatalogueOperation> m_operations;
    QHash<QString, int> m_index; // "group.name" → position
    QStringList m_groupOrder;
};

} // namespace velmora
