#pragma once

#include "api/net/api_call.h"
#include "api/rest/api_catalogue.h"
#include "api/rest/catalogue_operations.h"

namespace velmora {

class ApiClient;

// Calls catalogue operations through the window's client:
// `operations.call(api::deviceApi::getById, args)`.
class ApiOperations
{
public:
    explicit ApiOperations(ApiClient &client, const ApiCatalogue &catalogue = ApiCatalogue::builtIn());

    // Bad arguments settle at once with "INVALID_ARGUMENT" instead of sending a wrong address.
    ApiCallPtr call(OperationId operation, const OperationArgs &args = {}) const;

private:
    ApiClient &m_client;
    const ApiCatalogue &m_catalogue;
};

} // namespace velmora
