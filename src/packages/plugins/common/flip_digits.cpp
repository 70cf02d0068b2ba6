/*
 * Paints a text as a centred row of flip-clock tiles. A first pass over the characters measures
 * the row, then a second paints it under one translation and scale, so both passes must use the
 * same cell widths. Characters that are neither letters, digits nor "-" get a bare cell 0.4 of a
 * tile wide.
 */
#include "packages/plugins/common/flip_digits.h"

#include "packages/plugins/common/value_text.h"

#include <QPainter>

namespace velmora::plugins {
namespace {

bool onTile(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-');
}

} // namespace

void paintFlipDigits(DrawContext &dc, const QRectF &box, const QString &text, const FlipTiles &t)
{
    const double tileW = std::max(4.0, t.width), tileH = std::max(4.0, t.height), gap = std::max(0.0, t.gap);
    double total = 0;
    for (const QChar c : text)
        total += (onTile(c) ? tileW : tileW * 0.4) + gap;
    // Drops the gap after the last character. "12:30" at the default sizes is 4 * 40 + 16 + 4 * 6
    // = 200 wide. The floor of 1 keeps the division below valid for empty text.
    total = std::max(1.0, total - gap);
    // The 1.0 means the row is shrunk but never enlarged: 200 by 60 in a box of 100 by 60 gives
    // 0.5.
    const double scale = std::min({1.0, box.width() / total, box.height() / tileH});
    QPainter &p = dc.ctx().painter();
    p.save();
    p.translate(box.center().x() - total * scale / 2, box.center().y() - tileH * scale / 2);
    p.scale(scale, scale);
    const QColor tile = dc.ctx().resolveColor(t.tileColor);
    const QColor ink = dc.ctx().resolveColor(t.textColor);
    QFont font = cssFont(tileH * 0.62, QStringLiteral("bold"));
    p.setFont(font);
    double x = 0;
    for (const QChar c : text) {
        const double w = onTile(c) ? tileW : tileW * 0.4;
        const QRectF cell(x, 0, w, tileH);
        if (onTile(c)) {
            p.setRenderHint(QPainter::Antialiasing, true);
            if (t.shadow)
                p.fillRect(cell.translated(0, 3), QColor(0, 0, 0, 60));
            p.setPen(Qt::NoPen);
            p.setBrush(tile);
            p.drawRoundedRect(cell, 4, 4);
            // The fold across the middle of a flip tile.
            p.fillRect(QRectF(cell.left(), cell.center().y() - 0.75, w, 1.5), tile.darker(140));
        }
        p.setPen(onTile(c) ? ink : tile);
        p.drawText(cell, Qt::AlignCenter, QString(c));
        x += w + gap;
    }
    p.restore();
}

} // namespace velmora::plugins
