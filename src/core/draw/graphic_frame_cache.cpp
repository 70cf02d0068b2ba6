/*
 * Hands out a graphic's frame by list position, rereading it when the object, property version or
 * overlay revision differs.
 */
#include "core/draw/graphic_frame_cache.h"

#include "core/draw/base_plugin.h"

namespace velmora {

const GraphicFrame &GraphicFrameCache::frameAt(size_t index, const BaseGraphic &graphic)
{
    // Growing may move the entries, which invalidates references returned earlier.
    if (index >= m_entries.size())
        m_entries.resize(index + 1);
    Entry &entry = m_entries[index];
    const int version = graphic.propertyVersion();
    const quint64 revision = graphic.runtimeOverlay().revision();
    if (entry.graphic != &graphic || entry.propertyVersion != version || entry.overlayRevision != revision)
        entry = {&graphic, version, revision, graphicFrame(graphic)};
    return entry.frame;
}

} // namespace velmora
