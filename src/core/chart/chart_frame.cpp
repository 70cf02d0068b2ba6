/*
 * Paints what surrounds a plot and gives back the rectangle that remains. paintFrame() starts from
 * the box less a margin, then takes the title's height off the top and the legend's off the
 * bottom, each only if present. It leaves its font and pen set on the painter, so callers that
 * need the old ones must save them.
 */
#include "core/chart/chart_frame.h"

#include <QFontMetricsF>
#include <QPainter>

namespace velmora::chart {

QRectF paintFrame(QPainter &painter, const QRectF &box, const ChartTheme &theme, const QString &title,
                  const std::vector<LegendEntry> &legend)
{
    if (theme.background.alpha() > 0)
        painter.fillRect(box, theme.background);
    QRectF plot = box.adjusted(6, 6, -6, -6);
    const QFontMetricsF fm(theme.font);
    painter.setFont(theme.font);
    if (!title.isEmpty()) {
        QFont bold = theme.font;
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(theme.text);
        const double h = QFontMetricsF(bold).height();
        painter.drawText(QRectF(plot.left(), plot.top(), plot.width(), h), Qt::AlignCenter, title);
        plot.setTop(plot.top() + h + 4);
        painter.setFont(theme.font);
    }
    if (!legend.empty()) {
        const double h = fm.height();
        const double swatch = std::max(6.0, h * 0.7);
        // Each entry counts its trailing gap too, so a centred row sits slightly to the left.
        double total = 0;
        for (const LegendEntry &e : legend)
            total += swatch + 4 + fm.horizontalAdvance(e.label) + 12;
        // A row wider than the plot starts at the left edge instead of a negative offset.
        double x = plot.left() + std::max(0.0, (plot.width() - total) / 2);
        const double y = plot.bottom() - h;
        for (const LegendEntry &e : legend) {
            // Entries that would start beyond the right edge are dropped.
            if (x > plot.right())
                break;
            painter.fillRect(QRectF(x, y + (h - swatch) / 2, swatch, swatch), e.color);
            x += swatch + 4;
            painter.setPen(theme.text);
            painter.drawText(QPointF(x, y + fm.ascent()), e.label);
            x += fm.horizontalAdvance(e.label) + 12;
        }
        plot.setBottom(y - 4);
    }
    return plot;
}

void paintCentredText(QPainter &painter, const QPointF &centre, const QString &text, const QColor &color,
                      const QFont &font)
{
    const QFontMetricsF fm(font);
    painter.setFont(font);
    painter.setPen(color);
    // The baseline sits below the centre by half of ascent minus descent: with 12 and 4 it is 4
    // lower, so the text reaches 8 up and 8 down.
    painter.drawText(QPointF(centre.x() - fm.horizontalAdvance(text) / 2, centre.y() + (fm.ascent() - fm.descent()) / 2),
                     text);
}

} // namespace velmora::chart
