#pragma once

#include <QRectF>
#include <QString>

class QPainter;

namespace velmora {

// Paints the markup of the SVG and HTML element layers into a graphic's box.
// Markup is sanitised first; parsed documents are cached by their text so a
// repaint does not parse again.
class MarkupRenderer
{
public:
    // False when the markup could not be used (the caller draws a placeholder).
    static bool paintSvg(QPainter &painter, const QString &markup, const QRectF &box);
    static bool paintHtml(QPainter &painter, const QString &markup, const QRectF &box);
    static void clearCache();
};

} // namespace velmora
