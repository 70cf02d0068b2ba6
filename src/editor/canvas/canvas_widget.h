#pragma once

#include "core/draw/value_badge.h"
#include "editor/canvas/canvas_renderer.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace velmora {

class BackgroundImageLoader;

// The editor's page view: the page picture at the current zoom inside a
// 30-pixel margin, with the editor's marks painted over it in layer order
// (hover outline and selection, grid, live-value badges). It only paints;
// pointer handling belongs to the editing tools, which tell it what to mark.
class CanvasWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int PADDING = 30;
    static constexpr int CHANGE_DEBOUNCE_MS = 16;
    static constexpr int SHARPEN_DELAY_MS = 150; // a resting zoom is drawn anew after this
    using BadgeSource = std::function<std::vector<ValueBadge>()>;

    explicit CanvasWidget(QWidget *parent = nullptr);

    CanvasRenderer &renderer() { return m_renderer; }
    void setGraphicsSource(CanvasRenderer::GraphicsSource source);
    void setPageSize(const QSizeF &size);
    void setBackgroundColor(const QString &color);
    // The loader is the page's background picture; a new path forgets the old picture.
    void setBackgroundImageLoader(BackgroundImageLoader *loader);
    void setBackgroundImagePath(const QString &path);

    // The picture follows at once, stretched; it is drawn at the new scale when the zoom rests.
    void setZoom(double zoom);
    bool isSharpening() const { return m_sharpenTimer.isActive(); }
    void setSharpenDelay(int ms) { m_sharpenTimer.setInterval(ms); }
    double zoom() const { return m_zoom; }
    QRectF pageRectInWidget() const;
    QPointF widgetToPage(const QPointF &point) const;
    QRectF pageToWidget(const QRectF &rect) const;
    // The part of the page the scroll area shows, for culling.
    void setVisiblePageRect(std::optional<QRectF> rect);

    void setHoveredGraphic(const QString &id);
    void setSelection(const QStringList &ids);
    void setCanvasSelectionDrawing(bool on);
    void setGrid(bool visible, double size = 10);
    void setValueOverlay(bool visible, BadgeSource source = {});
    void setManipulating(bool manipulating);
    void setPreviewMode(bool preview) { m_previewMode = preview; }

    // Repaint now-ish: partial requests with a page rectangle, full otherwise.
    void requestDraw(bool partial = false, std::optional<QRectF> dirtyPageRect = {});
    // The page changed deeply: forget the sorted graphics and redraw after a
    // short quiet time (not during a drag, not in preview, not mid-draw).
    void pageChanged();
    // Runs the pending debounced change at once, if there is one.
    void flushPageChange();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyDeviceScale();
    void applyPageChange();
    void paintOverlays(QPainter &painter);
    void paintGrid(QPainter &painter, const QRegion &exposed);
    void paintBadges(QPainter &painter);
    GraphicPtr findGraphic(const QString &id);

    CanvasRenderer m_renderer;
    BackgroundImageLoader *m_background = nullptr;
    double m_zoom = 1;
    QString m_hovered;
    QStringList m_selection;
    bool m_canvasSelection = true;
    bool m_gridVisible = false;
    double m_gridSize = 10;
    bool m_badgesVisible = false;
    BadgeSource m_badges;
    bool m_previewMode = false;
    QTimer m_changeTimer;
    QTimer m_sharpenTimer;
};

} // namespace velmora
