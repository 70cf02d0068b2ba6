/*
 * Checks three parts of the preview through their static functions: the context menu's entries,
 * the scaled-down picture, and the interval text of the script monitor. QMenu is a widget, so a
 * QApplication must exist before the menu test runs.
 */
#include "core/i18n/message_catalog.h"
#include "preview/preview_context_menu.h"
#include "preview/preview_picture.h"
#include "preview/script_monitor_dialog.h"

#include <QImage>
#include <QMenu>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(PreviewMenu, MarksTheCurrentFitModeAndKeepsTheOrder)
{
    MessageCatalog::instance().loadBuiltinTables();
    MessageCatalog::instance().setLocale(QStringLiteral("en-US"));
    QString chosen;
    PreviewMenu::Handlers handlers;
    for (const char *id : {"refresh", "updatePreview", "dataPanel", "scriptMonitor"})
        handlers.insert(QLatin1String(id), [] {});
    std::unique_ptr<QMenu> menu(
        PreviewMenu::build(QStringLiteral("fitWidth"), handlers, [&](const QString &mode) { chosen = mode; }, nullptr));
    // Separators are written as "--", so one comparison covers both the order and the grouping.
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    EXPECT_EQ(texts, (QStringList{"🔄 Refresh Page", "--", "--", "Fit Mode", "Auto", "Contain", "✓ Fit Width",
                                  "Fit Height", "Stretch", "--", "📷 Update Preview", "--", "📊 Data Panel",
                                  "📜 Script Monitor"}));
    // The index counts separators and the "Fit Mode" heading: Auto is 4, Contain 5, Fit Width 6,
    // Fit Height 7, Stretch 8. A new entry above shifts it.
    menu->actions().at(8)->trigger();
    EXPECT_EQ(chosen, "stretch");
}

TEST(PreviewPicture, TheSmallCopyFitsIn320By240WithoutGrowing)
{
    struct Case
    {
        QSize capture;
        QSize small;
    };
    // 1920x1080 shrinks by 6 to 320x180, and 600x1200 is bound by its height, 240/1200, giving 120
    // wide. 4000x2 would come out 0.16 high, so the height is held at 1.
    for (const Case &c : {Case{{1920, 1080}, {320, 180}}, Case{{200, 100}, {200, 100}}, Case{{4000, 2}, {320, 1}},
                          Case{{600, 1200}, {120, 240}}}) {
        QImage capture(c.capture, QImage::Format_ARGB32);
        capture.fill(Qt::white);
        EXPECT_EQ(PreviewPictureFiles::smallPicture(capture).size(), c.small) << c.capture.width();
    }
    // A null capture must come back as a failed result, not as empty files.
    EXPECT_FALSE(PreviewPictureFiles::fromCapture(QImage()).ok());
    QImage capture(64, 48, QImage::Format_ARGB32);
    capture.fill(Qt::blue);
    const Result<PreviewPictureFiles> files = PreviewPictureFiles::fromCapture(capture);
    ASSERT_TRUE(files.ok());
    EXPECT_TRUE(files.value().preview.startsWith("\x89PNG"));
}

TEST(ScriptMonitor, IntervalsReadInSecondsFromOneSecondOn)
{
    EXPECT_EQ(ScriptMonitorDialog::intervalText(500), "500 ms");
    EXPECT_EQ(ScriptMonitorDialog::intervalText(1000), "1 s");
    EXPECT_EQ(ScriptMonitorDialog::intervalText(2500), "2.5 s");
}

} // namespace
} // namespace velmora
