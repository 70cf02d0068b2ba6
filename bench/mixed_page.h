/*
 * Builds a repeatable scene in memory: position, type and stacking order follow from the index
 * alone, so each call gives the same layout in newly created objects.
 */
#pragma once

#include "packages/plugins/basic/button/button_plugin.h"
#include "packages/plugins/basic/image/image_plugin.h"
#include "packages/plugins/basic/label/label_plugin.h"
#include "packages/plugins/basic/naive_button/naive_button_plugin.h"
#include "packages/plugins/basic/shape/shape_plugin.h"
#include "packages/plugins/basic/textbox/textbox_plugin.h"

#include <memory>
#include <vector>

namespace velmora::bench {

inline constexpr int GRAPHIC_COUNT = 5000;

// 5,000 graphics of the six built-in types, laid out in a dense grid with a
// little overlap, as a crowded overview screen would be.
inline std::vector<GraphicPtr> mixedPage()
{
    std::vector<GraphicPtr> page;
    page.reserve(GRAPHIC_COUNT);
    const int columns = 100;
    for (int i = 0; i < GRAPHIC_COUNT; ++i) {
        // 100 columns of 19.2 by 50 rows of 21.6 fill 1920 x 1080. Index 205 is column 5, row 2,
        // so it lies at 96, 43.2 and, as 205 % 6 is 1, is a label.
        const double x = (i % columns) * 19.2, y = (i / columns) * 21.6;
        GraphicPtr g;
        switch (i % 6) {
        case 0:
            g = std::make_shared<ButtonPlugin>(x, y, 40, 20);
            break;
        case 1:
            g = std::make_shared<LabelPlugin>(x, y, 40, 18);
            break;
        case 2:
            g = std::make_shared<ShapePlugin>(x, y, 24, 20);
            break;
        case 3:
            g = std::make_shared<TextboxPlugin>(x, y, 40, 20);
            break;
        case 4:
            g = std::make_shared<NaiveButtonPlugin>(x, y, 40, 20);
            break;
        default:
            g = std::make_shared<ImagePlugin>(x, y, 20, 20);
            break;
        }
        // A distinct z-index for each graphic makes the stacking order among overlapping
        // neighbours definite.
        g->setZIndex(i);
        page.push_back(g);
    }
    return page;
}

} // namespace velmora::bench
