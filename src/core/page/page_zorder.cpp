/*
 * Moves one graphic to another place in a page's stacking order. The public functions differ only
 * in the target place they ask for: restackOne() passes it to moveTo(), which edits the sorted
 * list that BasePage::restack() hands over. Places count from 0 at the back, and an unknown id
 * changes nothing.
 */
#include "core/page/page_zorder.h"

#include "core/page/base_page.h"

#include <algorithm>

namespace velmora::page_zorder {
namespace {

int positionOf(const std::vector<GraphicPtr> &sorted, const QString &id)
{
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i]->id() == id)
            return int(i);
    }
    return -1;
}

void moveTo(std::vector<GraphicPtr> &sorted, const QString &id, int target)
{
    const int from = positionOf(sorted, id);
    if (from < 0)
        return;
    GraphicPtr g = sorted[size_t(from)];
    sorted.erase(sorted.begin() + from);
    // Clamped after the erase, so `target` is the final place and may overshoot: with three
    // graphics, bringToFront() asks for 3 and gets 2, the last place, while sendBackward() from
    // place 0 asks for -1 and stays at 0.
    target = std::clamp(target, 0, int(sorted.size()));
    sorted.insert(sorted.begin() + target, g);
}

// `target` answers the new place from the graphic's current one and the page's size.
void restackOne(BasePage &page, const QString &id, const char *description,
                const std::function<int(int position, int count)> &target)
{
    // An unknown id returns before restack() is called at all.
    if (!page.findGraphicById(id))
        return;
    page.restack(QString::fromLatin1(description), [&](std::vector<GraphicPtr> &sorted) {
        moveTo(sorted, id, target(positionOf(sorted, id), int(sorted.size())));
    });
}

} // namespace

void normalizeZIndex(BasePage &page)
{
    // The empty edit keeps the order; restack() is called only for its renumbering.
    page.restack(QStringLiteral("history.reorderGraphic"), [](std::vector<GraphicPtr> &) {});
}

void bringToFront(BasePage &page, const QString &id)
{
    restackOne(page, id, "history.bringToFront", [](int, int count) { return count; });
}

void sendToBack(BasePage &page, const QString &id)
{
    restackOne(page, id, "history.sendToBack", [](int, int) { return 0; });
}

void bringForward(BasePage &page, const QString &id)
{
    restackOne(page, id, "history.bringForward", [](int position, int) { return position + 1; });
}

void sendBackward(BasePage &page, const QString &id)
{
    restackOne(page, id, "history.sendBackward", [](int position, int) { return position - 1; });
}

void reorderGraphic(BasePage &page, const QString &id, int index)
{
    restackOne(page, id, "history.reorderGraphic", [index](int, int) { return index; });
}

} // namespace velmora::page_zorder
