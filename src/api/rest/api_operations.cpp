/*
 * Looks up an operation in the catalogue, builds its request and sends it through the client. An
 * unknown operation and rejected arguments take the same failure path, which logs the reason and
 * returns an already settled call, so callers handle these like a failed request.
 */
#include "api/rest/api_operations.h"

#include "api/net/api_client.h"

#include <QDebug>

namespace velmora {

// Both references are kept, so the client and the catalogue must outlive this object.
ApiOperations::ApiOperations(ApiClient &client, const ApiCatalogue &catalogue) :
    m_client(client),
    m_catalogue(catalogue)
{
}

ApiCallPtr ApiOperations::call(OperationId operation, const OperationArgs &args) const
{
    const QString group = QString::fromLatin1(operation.group);
    const QString name = QString::fromLatin1(operation.name);
    const CatalogueOperation *op = m_catalogue.find(group, name);
    Result<ApiRequest> request = op ? ApiCatalogue::buildRequest(*op, args)
                                    : Result<ApiRequest>::failure(QStringLiteral("unknown operation ") + group + u'.'
                                                                  + name);
    if (!request) {
        qWarning().noquote() << "[ApiCatalogue]" << request.error();
        ApiError e = ApiError::client(QStringLiteral("INVALID_ARGUMENT"));
        e.message = request.error();
        return ApiCall::settledWith(ApiOutcome::failure(e));
    }
    return m_client.send(request.value());
}

} // namespace velmora
