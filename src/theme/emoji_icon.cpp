/*
 * Draws an emoji into a small transparent picture on its first request and answers later requests
 * for the same string from a cache.
 */
#include "theme/emoji_icon.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace velmora {

namespace {

constexpr int PICTURE_SIZE = 32; // sharp when shown at 16 px on a 2x screen

QPixmap paintEmoji(const QString &emoji)
{
    QPixmap picture(PICTURE_SIZE, PICTURE_SIZE);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QFont font = painter.font();
    // 32 * 3 / 4 makes the font 24 px high, leaving a margin in the 32 px square.
    font.setPixelSize(PICTURE_SIZE * 3 / 4);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, emoji);
    return picture;
}

} // namespace

QIcon emojiIcon(const QString &emoji)
{
    static QHash<QString, QIcon> made;
    auto it = made.find(emoji);
    if (it == made.end())
        it = made.insert(emoji, QIcon(paintEmoji(emoji)));
    return *it;
}

} // namespace velmora
