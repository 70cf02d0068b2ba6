/*
 * Checks the settings dialog as a whole: its tabs, its closing paths, the full reset, and the
 * interface, canvas and tool controls. Controls write to the configuration at once, without
 * waiting for confirmation, and configuration changes made elsewhere flow back into the controls.
 * Tests therefore work in both directions, setting a control and reading config, or updating
 * config and reading the control. Theme and language must also take effect in the running program,
 * not just in the stored data.
 */
#include "settings_fixture.h"

#include "core/graphics/editor_events.h"
#include "editor/properties/color_field.h"
#include "editor/settings/interface_settings_tab.h"
#include "editor/settings/settings_dialog.h"
#include "core/i18n/message_catalog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace velmora::testing {
namespace {

// Opens a fresh dialog for each test and leaves it on its first tab. The message catalog is shared
// by the whole process, so TearDown puts the locale back to zh-CN; otherwise the language test
// would affect those that run after it.
class SettingsDialogTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        dialog = std::make_unique<SettingsDialog>(services);
        dialog->show();
        interface = dialog->findChild<InterfaceSettingsTab *>();
        ASSERT_NE(interface, nullptr);
    }
    void TearDown() override { MessageCatalog::instance().setLocale(QStringLiteral("zh-CN")); }

    // Imitates a user's pick. QComboBox emits activated for user choices and not for
    // setCurrentIndex, so the signal is sent by hand for slots that listen to it.
    void choose(QComboBox *box, const QString &value)
    {
        const int index = box->findData(value);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    std::unique_ptr<SettingsDialog> dialog;
    InterfaceSettingsTab *interface = nullptr;
    BusRecorder events{bus, {EditorCommands::SETTINGS_CONFIRM}};
};

TEST_F(SettingsDialogTest, OpensOnInterfaceWithSixTabsInOrder)
{
    auto *tabs = dialog->findChild<QTabWidget *>();
    // Fatal, because the loop below indexes the labels by tab number.
    ASSERT_EQ(tabs->count(), 6);
    EXPECT_EQ(dialog->currentTabId(), QStringLiteral("interface"));
    const QStringList labels = {QStringLiteral("🎨 settings.interface"), QStringLiteral("📐 settings.canvas"),
                                QStringLiteral("🔧 settings.tools"),     QStringLiteral("⌨️ settings.shortcutsTab"),
                                QStringLiteral("📐 settings.layout"),    QStringLiteral("⚙️ settings.config")};
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_EQ(tabs->tabText(i), labels.at(i));
}

TEST_F(SettingsDialogTest, EscapeAndCancelCloseWithoutPublishing)
{
    // Sent straight to the dialog, so the test does not depend on which widget has the keyboard
    // focus.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog.get(), &escape);
    EXPECT_FALSE(dialog->isVisible());

    dialog->show();
    dialog->findChild<QPushButton *>(QStringLiteral("settingsCancel"))->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(events.names.isEmpty());
}

TEST_F(SettingsDialogTest, ConfirmPublishesAndCloses)
{
    dialog->findChild<QPushButton *>(QStringLiteral("settingsConfirm"))->click();
    EXPECT_EQ(events.names, QStringList{EditorCommands::SETTINGS_CONFIRM});
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(SettingsDialogTest, ResetAsksThenResetsTheWholeConfiguration)
{
    config.updateCanvasConfig({{QStringLiteral("gridSize"), 40}});
    prompts.answers = {false};
    dialog->resetAll();
    EXPECT_EQ(config.canvas().value(QStringLiteral("gridSize")).toInt(), 40);

    // The refusal was used up by the first call, so this one is accepted. The spin box must fall
    // back from 40 to 20 along with the configuration.
    dialog->resetAll();
    EXPECT_EQ(prompts.confirmations, QStringList(2, QStringLiteral("settings.confirmResetSettings")));
    EXPECT_EQ(config.exportConfig(), ConfigStore::defaultConfig());
    EXPECT_EQ(dialog->findChild<QSpinBox *>(QStringLiteral("gridSize"))->value(), 20);
}

TEST_F(SettingsDialogTest, AutoSaveIntervalIsKeptWithinItsRange)
{
    // The rows run in order on one box that starts at 300. Entering 30 gives 60, then 59 and 60
    // leave it there; 700 comes after 600 and must not move it. Box and configuration have to
    // agree after each row, so the user sees the value that was really kept.
    const struct
    {
        int entered;
        int stored;
    } cases[] = {{30, 60}, {59, 60}, {60, 60}, {120, 120}, {600, 600}, {700, 600}};
    QSpinBox *interval = interface->autoSaveIntervalBox();
    for (const auto &c : cases) {
        interval->setValue(c.entered);
        EXPECT_EQ(config.autoSave().value(QStringLiteral("interval")).toInt(), c.stored) << c.entered;
        EXPECT_EQ(interval->value(), c.stored) << c.entered;
    }
}

TEST_F(SettingsDialogTest, ThemeSwitchesAtOnceAndIsStored)
{
    // No confirmation follows: the choice alone has to switch the theme and store it.
    choose(interface->themeBox(), QStringLiteral("tech-light-blue"));
    EXPECT_EQ(themes.getCurrentThemeName(), QStringLiteral("tech-light-blue"));
    EXPECT_EQ(storedConfig().value(QStringLiteral("ui")).toObject().value(QStringLiteral("theme")).toString(),
              QStringLiteral("tech-light-blue"));
    EXPECT_EQ(interface->themeBox()->count(), 4);
}

TEST_F(SettingsDialogTest, ThemeChosenElsewhereOutsideTheListIsShownByName)
{
    // A theme that exists but is not among the four offered. The box then has no current entry,
    // index -1, and shows the name as its placeholder.
    config.updateUIConfig({{QStringLiteral("theme"), QStringLiteral("green-tech")}});
    EXPECT_EQ(interface->themeBox()->currentIndex(), -1);
    EXPECT_EQ(interface->themeBox()->placeholderText(), QStringLiteral("green-tech"));
    EXPECT_EQ(themes.getCurrentThemeName(), QStringLiteral("green-tech"));

    // A name that matches no theme must leave the last working one applied.
    config.updateUIConfig({{QStringLiteral("theme"), QStringLiteral("no-such-theme")}});
    EXPECT_EQ(themes.getCurrentThemeName(), QStringLiteral("green-tech"));
}

TEST_F(SettingsDialogTest, LanguageSwitchesTheInterfaceAndIsStored)
{
    choose(interface->languageBox(), QStringLiteral("en-US"));
    EXPECT_EQ(MessageCatalog::instance().getLocale(), QStringLiteral("en-US"));
    EXPECT_EQ(config.ui().value(QStringLiteral("language")).toString(), QStringLiteral("en-US"));
}

TEST_F(SettingsDialogTest, ChangesFromElsewhereAreShown)
{
    // Goes through config and not the box, so both the box and the applied theme have to react to
    // the change.
    config.updateUIConfig({{QStringLiteral("theme"), QStringLiteral("light")}});
    EXPECT_EQ(interface->themeBox()->currentData().toString(), QStringLiteral("light"));
    EXPECT_EQ(themes.getCurrentThemeName(), QStringLiteral("light"));
}

// Three clicks take the three ways out: refused, accepted but failing, accepted and successful.
// That gives three questions, two clearing calls and one reload request. A failure is reported
// with its reason and must not ask for a reload, as the data is still there.
TEST_F(SettingsDialogTest, ClearCacheAsksThenClearsAndAsksForAReload)
{
    int reloads = 0;
    QObject::connect(dialog.get(), &SettingsDialog::reloadRequested, dialog.get(), [&reloads] { ++reloads; });
    prompts.answers = {false};
    interface->clearCacheButton()->click();
    EXPECT_EQ(clearCalls, 0);
    EXPECT_TRUE(dialog->isVisible());

    clearResult = Status::failure(QStringLiteral("disk is read-only"));
    interface->clearCacheButton()->click();
    EXPECT_EQ(clearCalls, 1);
    EXPECT_EQ(prompts.errors, QStringList{QStringLiteral("settings.clearCacheFailed: disk is read-only")});
    EXPECT_EQ(reloads, 0);

    clearResult = {};
    interface->clearCacheButton()->click();
    EXPECT_EQ(prompts.confirmations, QStringList(3, QStringLiteral("settings.clearCacheConfirm")));
    EXPECT_EQ(clearCalls, 2);
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(SettingsDialogTest, ClearCacheIsNotOfferedWithoutAWayToClear)
{
    SettingsServices withoutClearing = services;
    // An empty function stands for having no way to clear.
    withoutClearing.clearStorage = {};
    SettingsDialog bare(withoutClearing);
    auto *tab = bare.findChild<InterfaceSettingsTab *>();
    EXPECT_FALSE(tab->clearCacheButton()->isEnabled());
    // Called directly, past the disabled button: the method itself must stop before asking the
    // user.
    tab->clearCache();
    EXPECT_TRUE(prompts.confirmations.isEmpty());
}

TEST_F(SettingsDialogTest, ToolColoursAreStoredOnlyWhenReadable)
{
    auto *fill = dialog->findChild<ColorField *>(QStringLiteral("fillColor"));
    ASSERT_NE(fill, nullptr);
    fill->enterText(QStringLiteral("#11223380"));
    EXPECT_EQ(config.tools().value(QStringLiteral("fillColor")).toString(), QStringLiteral("#11223380"));
    // Five digits form no colour, so the field turns invalid while the configuration keeps the
    // last readable value.
    fill->enterText(QStringLiteral("#12345"));
    EXPECT_FALSE(fill->isValid());
    EXPECT_EQ(config.tools().value(QStringLiteral("fillColor")).toString(), QStringLiteral("#11223380"));
}

TEST_F(SettingsDialogTest, CanvasAndToolNumbersAreStoredAtOnce)
{
    // The object name of each spin box is also its key in the section, so one string finds the
    // control and the stored value. The zoom rows suit each other, since 10 and 400 keep the
    // minimum below the maximum at each step.
    const struct
    {
        const char *objectName;
        const char *section;
        int value;
    } cases[] = {{"gridSize", "canvas", 25}, {"scaleMin", "canvas", 10}, {"scaleMax", "canvas", 400},
                 {"zoomStep", "canvas", 10}, {"lineWidth", "tools", 3},  {"fontSize", "tools", 16}};
    for (const auto &c : cases) {
        auto *spin = dialog->findChild<QSpinBox *>(QString::fromLatin1(c.objectName));
        ASSERT_NE(spin, nullptr) << c.objectName;
        spin->setValue(c.value);
        EXPECT_EQ(storedConfig()
                      .value(QString::fromLatin1(c.section))
                      .toObject()
                      .value(QString::fromLatin1(c.objectName))
                      .toInt(),
                  c.value)
            << c.objectName;
    }
}

// Each limit is held one step away from the other. With the maximum at 300, entering 500 as
// minimum gives 299; with the minimum now at 299, entering 100 as maximum gives 300. The second
// half depends on the first.
TEST_F(SettingsDialogTest, ZoomLimitsCannotCross)
{
    auto *minZoom = dialog->findChild<QSpinBox *>(QStringLiteral("scaleMin"));
    auto *maxZoom = dialog->findChild<QSpinBox *>(QStringLiteral("scaleMax"));
    minZoom->setValue(500);
    EXPECT_EQ(config.canvas().value(QStringLiteral("scaleMin")).toInt(), 299);
    EXPECT_EQ(minZoom->value(), 299);
    maxZoom->setValue(100);
    EXPECT_EQ(config.canvas().value(QStringLiteral("scaleMax")).toInt(), 300);
    EXPECT_EQ(maxZoom->value(), 300);
}

} // namespace
} // namespace velmora::testing
