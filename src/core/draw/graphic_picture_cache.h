#pragma once

#include <QCache>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <vector>

class QTransform;

namespace velmora {

class BasePlugin;
class PaintContext;
struct GraphicFrame;

// Keeps the painted look of unchanged canvas graphics as pictures, so a full
// repaint of a large page blits instead of drawing every shape and caption
// again. A picture is reused while the graphic's properties (its position
// aside: a moved graphic is blitted at its new place), live overlay, size,
// theme and device scale are the same; rotated or animated graphics and
// graphics whose look is still arriving (a picture being fetched) are drawn
// directly.
class GraphicPictureCache
{
public:
    explicit GraphicPictureCache(qint64 maxBytes = 128LL * 1024 * 1024);

    // False when the graphic is not eligible; the caller then draws it.
    bool paint(PaintContext &ctx, BasePlugin &graphic, const GraphicFrame &frame);
    // A new repaint begins. Pictures are forgotten least recently used first,
    // so those of graphics off screen go first; when the pictures of one
    // repaint alone fill the budget, the rest of that repaint is drawn
    // directly rather than pushing out pictures it has just used.
    void startFrame() { m_frameCost = 0; }
    void clear() { m_pictures.clear(); }
    // Forgets the pictures of graphics that are no longer shown.
    void retainOnly(const std::vector<const BasePlugin *> &graphics);
    int size() const { return int(m_pictures.size()); }

    // Called when the theme's colours change: every picture is stale.
    static void themeChanged();

private:
    // What a picture was painted from; any difference means paint again.
    struct Stamp
    {
        QString id;
        int appearanceVersion = 0;
        quint64 overlayRevision = 0;
        double width = 0;
        double height = 0;
        double scale = 0;
        quint64 themeGeneration = 0;
        const void *tokenSource = nullptr;
        bool operator==(const Stamp &) const = default;
    };
    struct Picture
    {
        Stamp stamp;
        QImage image;      // only the painted part; null when nothing was painted
        double margin = 0; // page pixels around the box the graphic may paint in
        QPoint offset;     // of the painted part, in device pixels from the margin's corner
    };
    static bool eligibleTransform(const QTransform &t);
    // The cache counts kibibytes.
    static int costOf(qint64 bytes);
    // The smallest rectangle holding every pixel that is not fully clear:
    // blending the rest changes nothing, and on a crowded page the margins
    // kept for shadows are most of a picture.
    static QRect paintedArea(const QImage &image);
    // Pictures belong to one graphic object, not to an id: a cloned page
    // holds other objects with the same ids. The stamp's id guards against a
    // new object at a freed one's address.
    QCache<const BasePlugin *, Picture> m_pictures;
    qint64 m_frameCost = 0; // of the pictures the current repaint used, in the cache's units
};

} // namespace velmora
