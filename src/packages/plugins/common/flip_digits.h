#pragma once

#include "core/draw/draw_context.h"

namespace velmora::plugins {

// Flip-clock tiles: each character of `text` on its own tile (separators such
// as ":" and "," drawn bare between them), centred in `box`, scaled down to fit.
struct FlipTiles
{
    double width = 40;
    double height = 60;
    double gap = 6;
    QString tileColor = QStringLiteral("#1F2A3AFF");
    QString textColor = QStringLiteral("#FFFFFFFF");
    bool shadow = true;
};

void paintFlipDigits(DrawContext &dc, const QRectF &box, const QString &text, const FlipTiles &tiles);

} // namespace velmora::plugins
