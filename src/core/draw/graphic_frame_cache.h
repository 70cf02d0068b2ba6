#pragma once

#include "core/draw/draw_pipeline.h"

#include <vector>

namespace velmora {

class BaseGraphic;

// The frames of a painter's list of graphics, read out of a graphic's record
// again only when its configuration or live overlay changed: on a large page
// that reading was a fifth of a full repaint. Entries go by position in the
// list and remember their graphic; the owner clears the cache whenever it
// builds a new list, so a remembered graphic is always one the list holds.
class GraphicFrameCache
{
public:
    void clear() { m_entries.clear(); }
    const GraphicFrame &frameAt(size_t index, const BaseGraphic &graphic);

private:
    struct Entry
    {
        const BaseGraphic *graphic = nullptr;
        int propertyVersion = 0;
        quint64 overlayRevision = 0;
        GraphicFrame frame;
    };
    std::vector<Entry> m_entries;
};

} // namespace velmora
