/*
 * Draws SVG and HTML markup into a box through Qt's SVG renderer and rich-text document. Both
 * paths look up the original markup in a static cache first; on a miss they sanitise and parse it,
 * then hand the result to the cache, which owns it from then on. Drawing uses the cached object,
 * so clearing the caches costs only a fresh parse.
 */
#include "core/draw/markup_renderer.h"

#include "core/draw/image_fetcher.h"
#include "core/draw/markup_sanitizer.h"

#include <QAbstractTextDocumentLayout>
#include <QCache>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextDocument>
#include <QUrl>

namespace velmora {
namespace {

// A document that never reads files or the network for its resources; only
// inline images embedded as data URLs are shown.
class InlineOnlyDocument : public QTextDocument
{
protected:
    // Style sheets and images with another scheme get an empty value here, in place of the base
    // class lookup.
    QVariant loadResource(int type, const QUrl &url) override
    {
        if (type != QTextDocument::ImageResource || url.scheme() != QLatin1String("data"))
            return {};
        return decodeDataUrl(url.toString());
    }
};

struct SvgEntry
{
    std::unique_ptr<QSvgRenderer> renderer; // null when the markup was refused
};

QCache<QString, SvgEntry> &svgCache()
{
    static QCache<QString, SvgEntry> c(200);
    return c;
}

QCache<QString, QTextDocument> &htmlCache()
{
    static QCache<QString, QTextDocument> c(200);
    return c;
}

} // namespace

bool MarkupRenderer::paintSvg(QPainter &painter, const QString &markup, const QRectF &box)
{
    SvgEntry *entry = svgCache().object(markup);
    if (!entry) {
        entry = new SvgEntry;
        const auto clean = MarkupSanitizer::sanitizeSvg(markup);
        if (clean.ok()) {
            auto renderer = std::make_unique<QSvgRenderer>(clean.value().toUtf8());
            if (renderer->isValid())
                entry->renderer = std::move(renderer);
        } else {
            qWarning().noquote() << "[SvgLayer]" << clean.error();
        }
        // Refused markup is cached too, with a null renderer, so later repaints return false
        // without parsing or logging again. An entry costs 1 of 200, so the insert cannot discard
        // it before it is used below.
        svgCache().insert(markup, entry);
    }
    if (!entry->renderer)
        return false;
    entry->renderer->setAspectRatioMode(Qt::KeepAspectRatio);
    entry->renderer->render(&painter, box);
    return true;
}

bool MarkupRenderer::paintHtml(QPainter &painter, const QString &markup, const QRectF &box)
{
    QTextDocument *doc = htmlCache().object(markup);
    if (!doc) {
        doc = new InlineOnlyDocument;
        doc->setDocumentMargin(0);
        doc->setHtml(MarkupSanitizer::sanitizeHtml(markup));
        htmlCache().insert(markup, doc);
    }
    // Set on each paint, because one cached document may be drawn into boxes of different widths.
    doc->setTextWidth(box.width());
    painter.save();
    painter.translate(box.topLeft());
    painter.setClipRect(QRectF(0, 0, box.width(), box.height()), Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext pc;
    pc.clip = QRectF(0, 0, box.width(), box.height());
    doc->documentLayout()->draw(&painter, pc);
    painter.restore();
    return true;
}

void MarkupRenderer::clearCache()
{
    svgCache().clear();
    htmlCache().clear();
}

} // namespace velmora
