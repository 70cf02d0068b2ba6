/*
 * Files item boxes under every grid cell they touch, so that a query tests only items in nearby
 * cells. Items without a usable box, or with one spanning too many cells, go to a separate list
 * that each query walks as well. m_boxes, m_cells and m_unplaced must change together: remove
 * finds an item's cells by recomputing them from its stored box.
 */
#include "core/draw/grid_spatial_index.h"

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

// A box spanning more cells than this is kept aside and always tested, so one
// absurd geometry in a page cannot make the index allocate without bound.
constexpr qint64 MAX_CELLS_PER_ITEM = 4096;

// Strict comparisons: boxes that merely share an edge do not overlap, while a box of zero width
// strictly inside another does.
bool overlaps(const QRectF &a, const QRectF &b)
{
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

bool finite(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

} // namespace

void GridSpatialIndex::build(const std::vector<Item> &items)
{
    clear();
    m_boxes.reserve(qsizetype(items.size()));
    for (const Item &item : items)
        insert(item);
}

// Both ends are inclusive. Rounding down rather than towards zero keeps negative coordinates
// apart: a left edge just below 0 falls in cell -1, not 0.
GridSpatialIndex::CellRange GridSpatialIndex::cellsOf(const QRectF &box)
{
    return {qint64(std::floor(box.left() / CELL_SIZE)), qint64(std::floor(box.right() / CELL_SIZE)),
            qint64(std::floor(box.top() / CELL_SIZE)), qint64(std::floor(box.bottom() / CELL_SIZE))};
}

// The key must not be present already; update removes it first, since a second box would replace
// the first while the old cells kept the key.
void GridSpatialIndex::insert(const Item &item)
{
    ++m_count;
    if (!item.box || !finite(*item.box)) {
        m_unplaced.push_back(item.key);
        return;
    }
    const QRectF box = item.box->normalized();
    const CellRange r = cellsOf(box);
    m_boxes.insert(item.key, box);
    // The box stays stored, so unlike an item without one, this item is still tested for overlap.
    if (r.count() > MAX_CELLS_PER_ITEM) {
        m_unplaced.push_back(item.key);
        return;
    }
    for (qint64 cx = r.x0; cx <= r.x1; ++cx)
        for (qint64 cy = r.y0; cy <= r.y1; ++cy)
            m_cells[cellKey(cx, cy)].push_back(item.key);
}

void GridSpatialIndex::remove(int key)
{
    const auto unplaced = std::find(m_unplaced.begin(), m_unplaced.end(), key);
    const auto box = m_boxes.constFind(key);
    if (unplaced == m_unplaced.end() && box == m_boxes.constEnd())
        return;
    // Reached only for a known key, so removing an unknown one leaves the count alone.
    --m_count;
    if (unplaced != m_unplaced.end()) {
        m_unplaced.erase(unplaced);
    } else {
        const CellRange r = cellsOf(*box);
        for (qint64 cx = r.x0; cx <= r.x1; ++cx)
            for (qint64 cy = r.y0; cy <= r.y1; ++cy) {
                const auto cell = m_cells.find(cellKey(cx, cy));
                if (cell == m_cells.end())
                    continue;
                cell->erase(std::remove(cell->begin(), cell->end(), key), cell->end());
                // Dropping empty cells keeps the size of m_cells equal to the number of occupied
                // cells, which query compares against.
                if (cell->empty())
                    m_cells.erase(cell);
            }
    }
    m_boxes.remove(key);
}

void GridSpatialIndex::update(const Item &item)
{
    remove(item.key);
    insert(item);
}

std::vector<int> GridSpatialIndex::query(const QRectF &rectIn) const
{
    std::vector<int> out;
    const QRectF rect = rectIn.normalized();
    // A rectangle that is not finite finds nothing, not even the unplaced items.
    if (!finite(rect))
        return out;
    const qint64 x0 = qint64(std::floor(rect.left() / CELL_SIZE)), x1 = qint64(std::floor(rect.right() / CELL_SIZE));
    const qint64 y0 = qint64(std::floor(rect.top() / CELL_SIZE)), y1 = qint64(std::floor(rect.bottom() / CELL_SIZE));
    auto test = [&](int key) {
        const auto it = m_boxes.constFind(key);
        // An item without a stored box is reported whatever the rectangle, as its place is
        // unknown.
        if (it == m_boxes.constEnd() || overlaps(*it, rect))
            out.push_back(key);
    };
    // A query over 20 by 10 cells with 50 occupied walks those 50 instead of looking up 200.
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > qint64(m_cells.size())) {
        // Huge query: cheaper to walk the occupied cells than the empty ones.
        for (auto it = m_cells.constBegin(); it != m_cells.constEnd(); ++it)
            for (int key : *it)
                test(key);
    } else {
        for (qint64 cx = x0; cx <= x1; ++cx)
            for (qint64 cy = y0; cy <= y1; ++cy)
                if (const auto it = m_cells.constFind(cellKey(cx, cy)); it != m_cells.constEnd())
                    for (int key : *it)
                        test(key);
    }
    for (int key : m_unplaced)
        test(key);
    // An item spanning several cells is found once per cell; sorting brings the repeats together
    // for unique and returns the keys in ascending order.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void GridSpatialIndex::clear()
{
    m_cells.clear();
    m_boxes.clear();
    m_unplaced.clear();
    m_count = 0;
}

} // namespace velmora
