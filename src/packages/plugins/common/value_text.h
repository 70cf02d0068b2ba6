#pragma once

#include "core/draw/draw_context.h"

#include <QFont>
#include <QString>

namespace velmora::plugins {

QFont cssFont(double size, const QString &weight = {}, const QString &style = {});

// One line of value text with an optional unit in its own font, aligned in a
// box with horizontal padding and never wrapped. Colours are resolved already.
struct ValueText
{
    QString value;
    QString unit;
    QFont font = cssFont(14);
    QFont unitFont = cssFont(12);
    QString color = QStringLiteral("#333333FF");
    QString unitColor = QStringLiteral("#666666FF");
    double gap = 4;
    QString align = QStringLiteral("left");     // left, center, right
    QString valign = QStringLiteral("middle");  // top, middle, bottom
    double padding = 8;
    QString shadowColor;                        // empty or transparent: none
    double shadowBlur = 0, shadowX = 0, shadowY = 0;
};

void paintValueText(DrawContext &dc, const QRectF &box, const ValueText &text);

} // namespace velmora::plugins
