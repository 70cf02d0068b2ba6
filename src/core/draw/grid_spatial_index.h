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

    struct Item
    {
        int key = 0;
        std::optional<QRectF> box; // none: position unknown, always answered
    };

    void build(const std::vector<Item> &items);
    void insert(const Item &item);
    // Moves an item to its new box (inserting it when it was not there).
    void update(const Item &item);
    void remove(int key);
    // Items whose box overlaps the rectangle with positive area, each once.
    std::vector<int> query(const QRectF &rect) const;
    void clear();
    int size() const { return m_count; }

private:
    struct CellRange
    {
        qint64 x0, x1, y0, y1;
        qint64 count() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
    };
    static CellRange cellsOf(const QRectF &box);
    static qint64 cellKey(qint64 cx, qint64 cy) { return (cx << 32) ^ (cy & 0xffffffffLL); }

    QHash<qint64, std::vector<int>> m_cells;
    QHash<int, QRectF> m_boxes;
    std::vector<int> m_unplaced; // unknown or unreasonably large boxes
    int m_count = 0;
};

} // namespace velmora
