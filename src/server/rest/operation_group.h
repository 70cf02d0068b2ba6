#pragma once

#include "server/net/api_call.h"
#include "server/rest/api_catalogue.h"

namespace velmora {

class ApiClient;

// One service object ("alarmApi", "deviceApi", ...): calls its catalogue
// operations by name through the window's client.
class OperationGroup
{
public:
    OperationGroup(ApiClient &client, QString group, const ApiCatalogue &catalogue = ApiCatalogue::builtIn());

    // Unknown operations and bad arguments settle at once with "INVALID_ARGUMENT".
    ApiCallPtr call(const QString &operation, const OperationArgs &args = {}) const;
    const QString &name() const { return m_group; }

private:
    ApiClient &m_client;
    QString m_group;
    const ApiCatalogue &m_catalogue;
};

} // namespace velmora
