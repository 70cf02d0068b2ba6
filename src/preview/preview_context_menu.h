#pragma once

#include <QHash>
#include <QString>

#include <functional>

class QMenu;
class QWidget;

namespace velmora {

// The runtime context menu of the preview: refresh | carousel settings | fit
// modes (the current one marked "✓ ") | update preview | data panel,
// fullscreen, theme, performance, statistics, script monitor, debug panel.
// Each entry id runs its handler; an entry without one is left out.
struct PreviewMenu
{
    static const QStringList &fitModes();
    using Handlers = QHash<QString, std::function<void()>>;

    // Handler ids: "refresh", "carouselSettings", "updatePreview", "dataPanel",
    // "toggleFullscreen", "switchTheme", "performanceMonitor", "pageStatistics",
    // "scriptMonitor", "debugPanel"; fit modes go to `chooseFit`.
    static QMenu *build(const QString &currentFitMode, const Handlers &handlers,
                        const std::function<void(const QString &mode)> &chooseFit, QWidget *parent);
};

} // namespace velmora
