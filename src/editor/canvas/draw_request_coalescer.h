#pragma once

#include <QRectF>

#include <optional>

namespace velmora {

// Folds draw requests made before the next frame into one: dirty rectangles
// unite, and the draw stays partial only when every request was partial with
// a rectangle.
class DrawRequestCoalescer
{
public:
    struct Request
    {
        bool partial = false;
        std::optional<QRectF> dirtyRect;
    };

    // True when this request opened a new frame (the caller asks for one).
    bool add(const Request &request);
    bool hasPending() const { return m_pending.has_value(); }
    // The merged request, leaving nothing pending.
    std::optional<Request> take();

private:
    std::optional<Request> m_pending;
};

} // namespace velmora
