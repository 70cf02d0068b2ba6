/*
 * Requests merge into one pending entry until take() empties it; add() tells the caller when to
 * schedule a frame.
 */
#include "editor/canvas/draw_request_coalescer.h"

namespace velmora {

bool DrawRequestCoalescer::add(const Request &request)
{
    // A partial request without a usable rectangle counts as full, and one full request keeps the
    // pending draw full.
    const bool partial = request.partial && request.dirtyRect && !request.dirtyRect->isEmpty();
    if (!m_pending) {
        m_pending = Request{partial, partial ? request.dirtyRect : std::nullopt};
        return true;
    }
    if (m_pending->partial && partial)
        m_pending->dirtyRect = m_pending->dirtyRect->united(*request.dirtyRect);
    else
        m_pending = Request{false, std::nullopt};
    return false;
}

std::optional<DrawRequestCoalescer::Request> DrawRequestCoalescer::take()
{
    auto out = m_pending;
    m_pending.reset();
    return out;
}

} // namespace velmora
