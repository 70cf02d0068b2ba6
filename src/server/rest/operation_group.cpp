/*
 * Finds a named operation in the catalogue, builds its request from the arguments and sends it
 * through the client. If either of the first two steps fails, nothing is sent and the caller gets
 * an already settled failed call, so both paths return an ApiCallPtr.
 */
#include "server/rest/operation_group.h"

#include "server/net/api_client.h"

#include <QDebug>

namespace velmora {

OperationGroup::OperationGroup(ApiClient &client, QString group, const ApiCatalogue &catalogue)
    : m_client(client), m_group(std::move(group)), m_catalogue(catalogue)
{
}

ApiCallPtr OperationGroup::call(const QString &operation, const OperationArgs &args) const
{
    const CatalogueOperation *op = m_catalogue.find(m_group, operation);
    Result<ApiRequest> request = op ? ApiCatalogue::buildRequest(*op, args)
                                    : Result<ApiRequest>::failure(QStringLiteral("unknown operation ") + m_group
                                                                  + u'.' + operation);
    if (!request) {
        qWarning().noquote() << "[ApiCatalogue]" << request.error();
        ApiError e = ApiError::client(QStringLiteral("INVALID_ARGUMENT"));
        // Carries the specific reason to the caller, such as the unknown group and operation name.
        e.message = request.error();
        return ApiCall::settledWith(ApiOutcome::failure(e));
    }
    return m_client.send(request.value());
}

} // namespace velmora
