#pragma once

#include <QHash>
#include <QRectF>

#include <optional>
#include <vector>

namespace velmora {

// Uniform grid over page space for viewport culling. Items are identified by
// an integer the caller chooses (usually the position in the z-sorted list),
// so a query answers them in ascending order, ready to draw.
class GridSpatialIndex
{
public:
    static constexpr double CELL_SIZE = 256;

    struct Item {
        int key = 0;
        std::optional<QRectF> box;  // none: position unknown, always answered
    };

    void build(const std::vector<Item> &items);
    void insert(const Item &item);
    // Items whose box overlaps the rectangle with positive area, each once.
    std::vector<int> query(const QRectF &rect) const;
    void clear();
    int size() const { return m_count; }

private:
    static qint64 cellKey(qint64 cx, qint64 cy) { return (cx << 32) ^ (cy & 0xffffffffLL); }

    QHash<qint64, std::vector<int>> m_cells;
    QHash<int, QRectF> m_boxes;
    std::vector<int> m_unplaced;  // unknown or unreasonably large boxes
    int m_count = 0;
};

} // namespace velmora
