#include "api/endpoint/network_activity.h"

namespace velmora {

NetworkActivity &NetworkActivity::instance()
{
    static NetworkActivity activity;
    return activity;
}

void NetworkActivity::begin()
{
    ++m_inFlight;
}

void NetworkActivity::end()
{
    // An unmatched end() must not make the count negative and hide real requests.
    if (m_inFlight == 0)
        return;
    if (--m_inFlight == 0)
        emit becameIdle();
}

} // namespace velmora
