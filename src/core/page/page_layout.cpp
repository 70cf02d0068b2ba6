#include "core/page/page_layout.h"

#include "core/page/base_page.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace velmora::page_layout {
namespace {

std::vector<GraphicPtr> graphicsOf(const BasePage &page, const QStringList &ids)
{
    std::vector<GraphicPtr> graphics;
    for (const QString &id : ids) {
        if (GraphicPtr g = page.findGraphicById(id))
            graphics.push_back(std::move(g));
    }
    return graphics;
}

QStringList idsOf(const std::vector<GraphicPtr> &graphics)
{
    QStringList ids;
    for (const GraphicPtr &g : graphics)
        ids << g->id();
    return ids;
}

} // namespace

Status batchEdit(BasePage &page, const QStringList &ids, const QJsonObject &changes)
{
    const GraphicFactory &factory = page.factory();
    return page.mutate(
        ids,
        [&](const std::vector<GraphicPtr> &graphics) {
            for (const GraphicPtr &g : graphics) {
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
    std::stable_sort(graphics.begin(), graphics.end(), [horizontal](const GraphicPtr &a, const GraphicPtr &b) {
        return horizontal ? a->getPosition().x() < b->getPosition().x() : a->getPosition().y() < b->getPosition().y();
    });
    page.mutate(
        idsOf(graphics),
        [&](const std::vector<GraphicPtr> &list) {
            for (size_t i = 1; i < list.size(); ++i) {
                const QPointF prev = list[i - 1]->getPosition();
                const QSizeF prevSize = list[i - 1]->getSize();
                const QPointF p = list[i]->getPosition();
                if (horizontal)
                    list[i]->setPosition(prev.x() + prevSize.width() + spacing, p.y());
                else
                    list[i]->setPosition(p.x(), prev.y() + prevSize.height() + spacing);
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
            const int columns = int(std::ceil(std::sqrt(double(count))));
            for (int i = 0; i < count; ++i) {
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
                if (x > 0 && x + size.width() > pageWidth) {
                    x = 0;
                    y += rowHeight;
                    rowHeight = 0;
                }
                g->setPosition(x, y);
                x += size.width() + 20;
                rowHeight = std::max(rowHeight, size.height());
            }
            return Status();
        };
    } else if (type == QStringLiteral("circle")) {
        layout = [count](const std::vector<GraphicPtr> &list) {
            for (int i = 0; i < count; ++i) {
                const double angle = qDegreesToRadians(double(i) / count * 360.0);
                const QSizeF size = list[size_t(i)]->getSize();
                // y grows downwards, so a growing angle runs clockwise on screen.
                list[size_t(i)]->setPosition(400 + 150 * std::cos(angle) - size.width() / 2,
                                             300 + 150 * std::sin(angle) - size.height() / 2);
            }
            return Status();
        };
    } else {
        return;
    }
    page.mutate(idsOf(graphics), layout, QStringLiteral("history.autoLayout"));
}

} // namespace velmora::page_layout
