/*
 * Drives the page's own property form through its widgets and checks what reaches the page, the
 * undo history and the editor settings. No graphic is selected in these tests, so the panel offers
 * the page's fields, which are found by object name. Typed edits are written after a delay, so a
 * test moves the virtual clock by COMMIT_DELAY_MS before it reads the page. Image loading and the
 * display choices are read back without moving the clock.
 */
#include "panel_fixture.h"

#include "editor/properties/canvas_properties_tab.h"
#include "editor/properties/color_field.h"
#include "editor/properties/property_committer.h"
#include "stores/config_store.h"

#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QDoubleSpinBox>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

struct CanvasTabTest : ::testing::Test, PanelFixture
{
    QTemporaryDir dir;

    QString write(const QString &name, const QByteArray &bytes)
    {
        // The local file object flushes and closes on return, before the caller passes the path
        // on. WriteOnly truncates, so one name can serve several cases.
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }
};

TEST_F(CanvasTabTest, TypingAPageSizeIsOneUndoableStep)
{
    auto *width = field<QDoubleSpinBox>(QStringLiteral("width"));
    ASSERT_TRUE(width);
    EXPECT_EQ(width->value(), BasePage::DEFAULT_PAGE_WIDTH);
    retype(width, QStringLiteral("1280"));
    clock.advance(PropertyCommitter::COMMIT_DELAY_MS);
    EXPECT_EQ(page->width(), 1280);
    // Four typed digits must end up as one entry, so the single undo below goes from 1280 straight
    // back to the default.
    EXPECT_EQ(historyLength(), 1);
    page->undo();
    EXPECT_EQ(page->width(), BasePage::DEFAULT_PAGE_WIDTH);
    EXPECT_EQ(width->value(), BasePage::DEFAULT_PAGE_WIDTH);
}

TEST_F(CanvasTabTest, BackgroundColourIsSetAndCleared)
{
    field<ColorField>(QStringLiteral("backgroundColor"))->enterText(QStringLiteral("#102030"));
    clock.advance(PropertyCommitter::COMMIT_DELAY_MS);
    EXPECT_EQ(page->backgroundColor(), QStringLiteral("#102030"));
    // The clock is not moved after this click, so clearing has to reach the page without the
    // commit delay.
    click(field<QPushButton>(QStringLiteral("clearColor")));
    EXPECT_EQ(page->backgroundColor(), QString());
}

TEST_F(CanvasTabTest, BackgroundImagesAreCheckedByContentAndSize)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(4, 4, QImage::Format_ARGB32).save(&buffer, "PNG");

    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString error;
    };
    // An empty error marks the case that must succeed. The last case is one byte over the limit
    // and is no picture either, so it also shows that the size error wins over the type error.
    const Case cases[] = {
        {"a png named .gif", png, {}},
        {"text named .png", QByteArray("not a picture"),
         QStringLiteral("canvasProperties.errorMessages.fileTypeError")},
        {"too large", QByteArray(CanvasPropertiesTab::MAX_BACKGROUND_BYTES + 1, 'x'),
         QStringLiteral("canvasProperties.errorMessages.fileSizeError")},
    };
    CanvasPropertiesTab &tab = panel->canvasTab();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case stored; otherwise the picture of the first case would
        // still be there when the refused cases expect nothing.
        page->updatePageProperties({{"backgroundImage", QJsonValue::Null}});
        // Each case is written under the same .gif name, so the image/png in the stored data URL
        // can only come from the content.
        const Status status = tab.loadBackgroundImage(write(QStringLiteral("picture.gif"), c.bytes));
        EXPECT_EQ(status.ok(), c.error.isEmpty());
        EXPECT_EQ(tab.errorText(), c.error);
        const QString stored = page->property(QStringLiteral("backgroundImage")).toString();
        if (c.error.isEmpty())
            EXPECT_EQ(stored, QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
        else
            EXPECT_TRUE(stored.isEmpty());
    }
}

TEST_F(CanvasTabTest, APageSizeBelowTheMinimumIsNotOffered)
{
    auto *height = field<QDoubleSpinBox>(QStringLiteral("height"));
    retype(height, QStringLiteral("5"));
    pressKey(height, Qt::Key_Return);
    clock.advance(PropertyCommitter::COMMIT_DELAY_MS);
    // Only the lower bound is checked, so the test holds whether the field raises the 5 to the
    // minimum or drops it.
    EXPECT_GE(page->height(), CanvasPropertiesTab::MIN_PAGE_SIDE);
}

TEST_F(CanvasTabTest, DisplayChoicesAreKeptInTheEditorSettings)
{
    // Declared before the store because both callbacks keep a reference to it. A key that was
    // never written reads as nullopt.
    QHash<QString, QString> items;
    ConfigStore config({[&](const QString &key) -> std::optional<QString> {
                            return items.contains(key) ? std::optional(items.value(key)) : std::nullopt;
                        },
                        [&](const QString &key, const QString &value) {
                            items.insert(key, value);
                            return Status();
                        }});
    panel->setConfig(&config);
    auto *renderer = field<QComboBox>(QStringLiteral("renderMode"));
    auto *selection = field<QComboBox>(QStringLiteral("selectionDrawing"));
    ASSERT_TRUE(renderer && selection);
    EXPECT_EQ(renderer->currentData().toString(), QStringLiteral("canvas"));

    // Emitting activated by hand does not move the combo box's current index, so the handler has
    // to work from the index it is given.
    renderer->activated(renderer->findData(QStringLiteral("svg")));
    selection->activated(1);
    EXPECT_EQ(config.canvas().value(QLatin1String("renderMode")).toString(), QStringLiteral("svg"));
    EXPECT_TRUE(config.canvas().value(QLatin1String("useCanvasSelection")).toBool());
    EXPECT_FALSE(field<QLabel>(QStringLiteral("rendererNotice"))->text().isEmpty());
    EXPECT_EQ(historyLength(), 0) << "display choices are not page edits";

    ASSERT_TRUE(config.resetConfig());
    // The reset goes through the store, not the widgets, so the combo boxes must follow the
    // store's change.
    EXPECT_EQ(renderer->currentData().toString(), QStringLiteral("canvas"));
    EXPECT_EQ(selection->currentIndex(), 0);
}

} // namespace
} // namespace velmora::testing
