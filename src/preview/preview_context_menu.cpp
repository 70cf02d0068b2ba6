/*
 * Turns a map of handlers and the current fit mode into a QMenu. Plain entries are looked up by
 * id, which also picks their `runtime.menu.` text, while the fit modes share one callback that
 * receives the chosen mode. The menu keeps its own copies of the callbacks and its tick is set
 * once, so showing another mode as current takes a new menu.
 */
#include "preview/preview_context_menu.h"

#include "core/i18n/message_catalog.h"
#include "preview/preview_control_bar.h"

#include <QMenu>

namespace velmora {

const QStringList &PreviewMenu::fitModes()
{
    static const QStringList modes{QStringLiteral("auto"), QStringLiteral("contain"), QStringLiteral("fitWidth"),
                                   QStringLiteral("fitHeight"), QStringLiteral("stretch")};
    return modes;
}

QMenu *PreviewMenu::build(const QString &currentFitMode, const Handlers &handlers,
                          const std::function<void(const QString &mode)> &chooseFit, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const auto add = [&](const char *id) {
        const QString key = QLatin1String(id);
        const auto handler = handlers.value(key);
        // QHash::value() gives an empty std::function for an id that is not in the map, so this
        // one test covers both a missing and an empty handler.
        if (handler)
            menu->addAction(msg(QStringLiteral("runtime.menu.") + key), menu, handler);
    };
    add("refresh");
    menu->addSeparator();
    add("carouselSettings");
    menu->addSeparator();
    QAction *header = menu->addAction(msg(QStringLiteral("runtime.preview.fitModeGroup")));
    header->setEnabled(false);
    for (const QString &mode : fitModes()) {
        const QString label = PreviewControlBar::fitModeLabel(mode);
        // Captures by copy, because the action fires after build() has returned and its reference
        // parameters may be gone.
        menu->addAction(mode == currentFitMode ? QStringLiteral("✓ ") + label : label, menu,
                        [chooseFit, mode] { chooseFit(mode); });
    }
    menu->addSeparator();
    add("updatePreview");
    menu->addSeparator();
    for (const char *id : {"dataPanel", "toggleFullscreen", "switchTheme", "performanceMonitor", "pageStatistics",
                           "scriptMonitor", "debugPanel"})
        add(id);
    return menu;
}

} // namespace velmora
