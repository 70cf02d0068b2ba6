/*
 * Arranges several graphics of a page at once: spacing, automatic layouts, alignment, equal sizes
 * and even distribution. The arrangements first resolve the ids to graphics and leave when there
 * are too few, then work out what they need and hand a callback to the page's mutateTransforms,
 * which makes the change under one history description. The callback works on the list it is
 * given, in the order of the ids passed along, so sorting has to happen before that call. General
 * property edits go through mutate instead.
 */
#include "core/page/page_layout.h"

#include "core/page/base_page.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace velmora::page_layout {
namespace {

// Ids that match no graphic are dropped and the rest keep their order, so the minimum counts below
// apply to graphics found, not to ids given.
std::vector<GraphicPtr> graphicsOf(const BasePage &page, const QStringList &ids)
{
    std::vector<GraphicPtr> graphics;
    for (const QString &id : ids) {
        if (GraphicPtr g = page.findGraphicById(id))
            graphics.push_back(std::move(g));
    }
    return graphics;
}

// Carries the order of a sorted list over to the page's change call, whose callback depends on it.
QStringList idsOf(const std::vector<GraphicPtr> &graphics)
{
    QStringList ids;
    for (const GraphicPtr &g : graphics)
        ids << g->id();
    return ids;
}

// Arrangements never move a locked graphic; it keeps its place in the order.
void moveUnlocked(const GraphicPtr &g, double x, double y)
{
    if (!g->getLocked())
        g->setPosition(x, y);
}

} // namespace

Status batchEdit(BasePage &page, const QStringList &ids, const QJsonObject &changes)
{
    const GraphicFactory &factory = page.factory();
    return page.mutate(
        ids,
        [&](const std::vector<GraphicPtr> &graphics) {
            for (const GraphicPtr &g : graphics) {
                // The first failure ends the loop and its status goes back through mutate to the
                // caller.
                const Status s = g->update(changes, &factory);
                if (!s)
                    return s;
            }
            return Status();
        },
        QStringLiteral("history.batchEdit"));
}

void adjustSpacing(BasePage &page, const QStringList &ids, double spacing, const QString &direction)
{
    std::vector<GraphicPtr> graphics = graphicsOf(page, ids);
    if (graphics.size() < 2)
        return;
    const bool horizontal = direction == QStringLiteral("horizontal");
    // Stable, so graphics at the same coordinate keep the order in which the caller listed them.
    std::stable_sort(graphics.begin(), graphics.end(), [horizontal](const GraphicPtr &a, const GraphicPtr &b) {
        return horizontal ? a->getPosition().x() < b->getPosition().x() : a->getPosition().y() < b->getPosition().y();
    });
    page.mutateTransforms(
        idsOf(graphics),
        [&](const std::vector<GraphicPtr> &list) {
            // Each graphic is placed from the current position of the one before, so moves add up
            // along the row. With the first at x 0, widths 100 and 50 and spacing 10, the second
            // lands at 110 and the third at 170. After a locked graphic, the next is measured from
            // where that one stands.
            for (size_t i = 1; i < list.size(); ++i) {
                const QPointF prev = list[i - 1]->getPosition();
                const QSizeF prevSize = list[i - 1]->getSize();
                const QPointF p = list[i]->getPosition();
                if (horizontal)
                    moveUnlocked(list[i], prev.x() + prevSize.width() + spacing, p.y());
                else
                    moveUnlocked(list[i], p.x(), prev.y() + prevSize.height() + spacing);
            }
            return Status();
        },
        QStringLiteral("history.adjustSpacing"));
}

void autoLayout(BasePage &page, const QStringList &ids, const QString &type)
{
    const std::vector<GraphicPtr> graphics = graphicsOf(page, ids);
    if (graphics.size() < 2)
        return;
    const int count = int(graphics.size());
    BasePage::Mutator layout;
    if (type == QStringLiteral("grid")) {
        layout = [count](const std::vector<GraphicPtr> &list) {
            // Rounds up to a nearly square grid: 5 graphics give 3 columns, and index 4 falls in
            // column 1, row 1, at (140, 100). Cells of 140 by 100 leave 20 units between graphics
            // of 120 by 80.
            const int columns = int(std::ceil(std::sqrt(double(count))));
            for (int i = 0; i < count; ++i) {
                // The cell of a locked graphic is left unused rather than given to the next one,
                // because positions follow from the index.
                if (list[size_t(i)]->getLocked())
                    continue;
                list[size_t(i)]->setPosition((i % columns) * 140, (i / columns) * 100);
                list[size_t(i)]->setSize(120, 80);
            }
            return Status();
        };
    } else if (type == QStringLiteral("flow")) {
        const double pageWidth = page.width();
        layout = [pageWidth](const std::vector<GraphicPtr> &list) {
            double x = 0, y = 0, rowHeight = 0;
            for (const GraphicPtr &g : list) {
                const QSizeF size = g->getSize();
                // The test for x > 0 keeps a graphic wider than the page on the row it would
                // start, instead of opening another. On a page 300 wide with graphics 140 wide,
                // the second starts at 160 and ends exactly at 300, so it still fits; the third
                // wraps.
                if (x > 0 && x + size.width() > pageWidth) {
                    x = 0;
                    y += rowHeight;
                    rowHeight = 0;
                }
                moveUnlocked(g, x, y);
                // Locked graphics take up room in the flow as well, although they are not moved
                // into it.
                x += size.width() + 20;
                rowHeight = std::max(rowHeight, size.height());
            }
            return Status();
        };
    } else if (type == QStringLiteral("circle")) {
        layout = [count](const std::vector<GraphicPtr> &list) {
            for (int i = 0; i < count; ++i) {
                // Spreads the centres evenly on a circle of radius 150 around (400, 300). Four
                // graphics get 0, 90, 180 and 270 degrees, the first centre being (550, 300). Half
                // the size is taken off because positions are top-left corners. The cast to double
                // keeps i / count from becoming an integer division.
                const double angle = qDegreesToRadians(double(i) / count * 360.0);
                const QSizeF size = list[size_t(i)]->getSize();
                // y grows downwards, so a growing angle runs clockwise on screen.
                moveUnlocked(list[size_t(i)], 400 + 150 * std::cos(angle) - size.width() / 2,
                             300 + 150 * std::sin(angle) - size.height() / 2);
            }
            return Status();
        };
    } else {
        // Leaves before mutateTransforms, so an unknown type adds no history entry.
        return;
    }
    page.mutateTransforms(idsOf(graphics), layout, QStringLiteral("history.autoLayout"));
}

void alignGraphics(BasePage &page, const QStringList &ids, const QString &alignment)
{
    static const QStringList alignments{QStringLiteral("left"),   QStringLiteral("right"),  QStringLiteral("top"),
                                        QStringLiteral("bottom"), QStringLiteral("center"), QStringLiteral("middle")};
    const std::vector<GraphicPtr> graphics = graphicsOf(page, ids);
    if (graphics.size() < 2 || !alignments.contains(alignment))
        return;
    // Locked graphics count for the reference but stay where they are.
    QRectF extent(graphics.front()->getPosition(), graphics.front()->getSize());
    // The extent is fixed before anything moves, so the result does not depend on the order of the
    // graphics. With left edges at 10 and 50 and widths 30 and 100 it runs from 10 to 150, and
    // "right" puts them at 120 and 50.
    for (const GraphicPtr &g : graphics)
        extent = extent.united(QRectF(g->getPosition(), g->getSize()));
    page.mutateTransforms(
        idsOf(graphics),
        [&](const std::vector<GraphicPtr> &list) {
            for (const GraphicPtr &g : list) {
                const QPointF p = g->getPosition();
                const QSizeF size = g->getSize();
                QPointF to = p;
                if (alignment == QLatin1String("left"))
                    to.setX(extent.left());
                else if (alignment == QLatin1String("right"))
                    to.setX(extent.right() - size.width());
                else if (alignment == QLatin1String("center"))
                    to.setX(extent.center().x() - size.width() / 2);
                else if (alignment == QLatin1String("top"))
                    to.setY(extent.top());
                else if (alignment == QLatin1String("bottom"))
                    to.setY(extent.bottom() - size.height());
                else
                    to.setY(extent.center().y() - size.height() / 2);
                moveUnlocked(g, to.x(), to.y());
            }
            return Status();
        },
        QStringLiteral("history.alignGraphics"));
}

void matchSize(BasePage &page, const QStringList &ids, const QString &dimension)
{
    const bool width = dimension == QLatin1String("width") || dimension == QLatin1String("size");
    const bool height = dimension == QLatin1String("height") || dimension == QLatin1String("size");
    const std::vector<GraphicPtr> graphics = graphicsOf(page, ids);
    if (graphics.size() < 2 || !(width || height))
        return;
    // Starts as an invalid size below zero, so the first graphic replaces it. Width and height
    // grow separately: 100 by 20 and 40 by 80 give 100 by 80, which may be the size of neither.
    QSizeF largest;
    for (const GraphicPtr &g : graphics)
        largest = largest.expandedTo(g->getSize());
    page.mutateTransforms(
        idsOf(graphics),
        [&](const std::vector<GraphicPtr> &list) {
            for (const GraphicPtr &g : list) {
                if (g->getLocked())
                    continue;
                const QSizeF size = g->getSize();
                g->setSize(width ? largest.width() : size.width(), height ? largest.height() : size.height());
            }
            return Status();
        },
        QStringLiteral("history.matchSize"));
}

void distributeGraphics(BasePage &page, const QStringList &ids, const QString &direction)
{
    std::vector<GraphicPtr> graphics = graphicsOf(page, ids);
    if (graphics.size() < 3)
        return;
    const bool horizontal = direction == QLatin1String("horizontal");
    const auto start = [horizontal](const GraphicPtr &g) {
        return horizontal ? g->getPosition().x() : g->getPosition().y();
    };
    const auto length = [horizontal](const GraphicPtr &g) {
        return horizontal ? g->getSize().width() : g->getSize().height();
    };
    std::stable_sort(graphics.begin(), graphics.end(),
                     [&](const GraphicPtr &a, const GraphicPtr &b) { return start(a) < start(b); });
    const double spanStart = start(graphics.front());
    // The span ends where the graphic that starts last ends.
    const double spanEnd = start(graphics.back()) + length(graphics.back());
    double lengths = 0;
    for (const GraphicPtr &g : graphics)
        lengths += length(g);
    // For starts 0, 70 and 200 with lengths of 40, the span is 240 and the lengths total 120, so
    // each of the two gaps is 60 and the middle graphic moves to 100. The gap turns negative when
    // the lengths exceed the span, which gives equal overlaps.
    const double gap = (spanEnd - spanStart - lengths) / double(graphics.size() - 1);
    page.mutateTransforms(
        idsOf(graphics),
        [&](const std::vector<GraphicPtr> &list) {
            // A locked graphic stays, but the next one goes where it would follow it.
            double cursor = spanStart + length(list.front()) + gap;
            // The bounds leave out the first and last graphics, which define the span.
            for (size_t i = 1; i + 1 < list.size(); ++i) {
                const QPointF p = list[i]->getPosition();
                moveUnlocked(list[i], horizontal ? cursor : p.x(), horizontal ? p.y() : cursor);
                cursor += length(list[i]) + gap;
            }
            return Status();
        },
        QStringLiteral("history.distributeGraphics"));
}

} // namespace velmora::page_layout
