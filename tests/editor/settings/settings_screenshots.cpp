// Renders every tab of the settings dialog to PNG files for a visual check:
//   settings_screenshots <output dir> [theme] [locale]
#include "core/graphics/event_bus.h"
#include "editor/settings/settings_dialog.h"
#include "stores/config_store.h"
#include "core/i18n/message_catalog.h"
#include "theme/theme_applier.h"
#include "theme/theme_manager.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

using namespace velmora;

// Loads the messages and sets locale and theme before the dialog is built, then shows, grabs and
// saves the tabs one at a time. Exits with 1 at the first picture that can't be saved, for
// instance when the output directory doesn't exist, and leaves the later tabs out.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Taken from the application, not argv, because QApplication removes the options Qt handles
    // itself, such as -platform.
    const QStringList args = app.arguments();
    const QDir out(args.value(1, QStringLiteral(".")));
    const QString theme = args.value(2, QStringLiteral("dark"));
    const QString locale = args.value(3, QStringLiteral("zh-CN"));

    MessageCatalog::instance().loadBuiltinTables();
    MessageCatalog::instance().setLocale(locale);
    ConfigStore config(ConfigStorage{});
    config.updateUIConfig({{QStringLiteral("theme"), theme},
                           {QStringLiteral("language"), locale},
                           {QStringLiteral("showLayerPanel"), false}});
    ThemeManager themes;
    themes.setTheme(theme);
    ThemeApplier applier(themes, app);
    EventBus bus;

    SettingsDialog dialog(SettingsServices{config, bus, themes, [] { return Status(); }});
    dialog.show();
    for (const QString &id : SettingsDialog::TAB_IDS) {
        dialog.showTab(id);
        // Lets pending layout and paint events of the new tab run before the grab.
        QApplication::processEvents();
        // Theme dark and a tab id of x give settings-dark-x.png.
        const QString file = out.filePath(QStringLiteral("settings-%1-%2.png").arg(theme, id));
        if (!dialog.grab().save(file))
            return 1;
    }
    return 0;
}
