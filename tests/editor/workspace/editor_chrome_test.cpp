/*
 * Checks the widgets around the canvas on their own, without a workspace: toolbar, header menus,
 * language and theme tools, and the user menu. Toolbar buttons and menu entries share one rule: an
 * entry is enabled while a handler is set for its id. Language and theme choices are written to
 * the config store, and the interface follows. The message catalog is shared by the whole process,
 * so the tests that switch the language put it back afterwards.
 */
#include "workspace_fixture.h"

#include "editor/workspace/editor_header.h"
#include "editor/workspace/editor_toolbar.h"
#include "editor/workspace/global_tools.h"
#include "editor/workspace/user_menu.h"
#include "core/i18n/message_catalog.h"
#include "theme/theme_manager.h"

#include <QAction>
#include <QJsonObject>
#include <QMenu>
#include <QToolButton>

namespace velmora::testing {
namespace {

TEST(EditorToolbar, ButtonsComeInFourGroupsAndWorkOnlyWithAHandler)
{
    EditorToolbar toolbar;
    // The order counts as well: the lists are compared element by element.
    const QStringList expected = {"preview",
                                  "preview-in-new-tab",
                                  "export",
                                  "fit-to-window",
                                  "fit-to-content",
                                  "grid",
                                  "snap",
                                  "ruler",
                                  "reference-lines",
                                  "value-overlay",
                                  "align-left",
                                  "align-right",
                                  "align-top",
                                  "align-bottom",
                                  "align-center",
                                  "align-middle",
                                  "distribute-horizontal",
                                  "distribute-vertical",
                                  "undo",
                                  "redo",
                                  "format-painter"};
    EXPECT_EQ(toolbar.buttonIds(), expected);
    int separators = 0;
    for (QAction *action : toolbar.actions())
        separators += action->isSeparator();
    // Three separators divide the buttons into four groups. The loop adds a bool, 0 or 1, for each
    // action.
    EXPECT_EQ(separators, 3);
    EXPECT_EQ(toolbar.action("preview-in-new-tab")->toolTip(), msg("editorTools.previewInNewTab"));

    int runs = 0;
    EXPECT_FALSE(toolbar.action("ruler")->isEnabled());
    toolbar.setHandler("ruler", [&] { ++runs; });
    EXPECT_TRUE(toolbar.action("ruler")->isEnabled());
    toolbar.action("ruler")->trigger();
    EXPECT_EQ(runs, 1);
    // An empty function takes the handler away again and disables the button.
    toolbar.setHandler("ruler", {});
    EXPECT_FALSE(toolbar.action("ruler")->isEnabled());
}

TEST(EditorHeader, MenusFollowTheMenuTableAndRunTheirActions)
{
    GraphicFactory factory;
    registerPlainTypes(factory);
    auto config = memoryConfig();
    EditorHeader header(factory, new GlobalTools(*config, nullptr, {}));

    QStringList pageItems, shortcuts;
    for (QAction *action : header.menu("page")->actions()) {
        // The action's id is kept in its data. Ids are compared because the visible texts change
        // with the language.
        pageItems << action->data().toString();
        // Entries without a shortcut add an empty string, which keeps both lists aligned: the
        // sixth shortcut, Ctrl+V, belongs to the sixth id, "paste".
        shortcuts << action->shortcut().toString();
    }
    EXPECT_EQ(pageItems, (QStringList{"save", "undo", "redo", "history", "select", "paste"}));
    EXPECT_EQ(shortcuts, (QStringList{"Ctrl+S", "Ctrl+Z", "Ctrl+Y", "", "", "Ctrl+V"}));
    EXPECT_EQ(header.menu("project")->actions().size(), 5);
    // Compares the end of the text, so something may stand in front of the label.
    EXPECT_TRUE(header.menu("project")->actions().first()->text().endsWith(msg("menu.open")));

    // Entries whose action reaches nothing are disabled; "save" appears in both menus.
    for (QAction *save : header.actionsFor("save"))
        EXPECT_FALSE(save->isEnabled());
    int saves = 0;
    header.setActionHandler("save", [&] { ++saves; });
    // Makes sure the loop below has both entries to run over. Each is triggered once, so the one
    // handler runs twice.
    ASSERT_EQ(header.actionsFor("save").size(), 2);
    for (QAction *save : header.actionsFor("save")) {
        EXPECT_TRUE(save->isEnabled());
        save->trigger();
    }
    EXPECT_EQ(saves, 2);
    // Setting a handler for "save" must not enable entries with another id.
    EXPECT_FALSE(header.actionsFor("open-project").first()->isEnabled());

    QStringList chosen;
    QObject::connect(&header, &EditorHeader::libraryItemChosen, &header, [&](const QString &type) { chosen << type; });
    QStringList listed;
    // Two levels: each action of the "general" menu is a category whose submenu holds the library
    // items. Triggering an item emits its type, so there must be as many types as items listed.
    for (QAction *category : header.menu("general")->actions())
        for (QAction *item : category->menu()->actions()) {
            listed << item->text();
            item->trigger();
        }
    EXPECT_EQ(listed.size(), 4);
    EXPECT_EQ(chosen.size(), 4);
    EXPECT_TRUE(chosen.contains("rect"));
}

class GlobalToolsTest : public ::testing::Test
{
protected:
    void SetUp() override { MessageCatalog::instance().loadBuiltinTables(); }
    // Runs after a failed test too, so a language left switched cannot change the texts that later
    // tests compare.
    void TearDown() override { MessageCatalog::instance().setLocale(initialLocale); }

    // Initialised when the fixture is built, before SetUp and the test body, so it holds the
    // locale from before the test.
    QString initialLocale = MessageCatalog::instance().getLocale();
    // The tools in the tests refer to this store and to the theme. They are locals of the test
    // body and so are destroyed before these members.
    std::unique_ptr<ConfigStore> config = memoryConfig();
    ThemeManager theme;
    QStringList navigated;
};

TEST_F(GlobalToolsTest, LanguageChoiceIsStoredAndSwitchesTheInterfaceWhoeverChangesIt)
{
    GlobalTools tools(*config, &theme, {[this](const QString &path) { navigated << path; }, {}});
    // The choice lands in the config store, the catalog's locale and the text of a button that is
    // already on screen.
    tools.chooseLanguage("en-US");
    EXPECT_EQ(config->ui().value("language").toString(), "en-US");
    EXPECT_EQ(MessageCatalog::instance().getLocale(), "en-US");
    EXPECT_EQ(tools.dataCenterButton()->text(), "Data centre");

    // The menu is bypassed here, so the tools must be listening to the store itself.
    config->updateUIConfig({{"language", "zh-CN"}}); // e.g. the settings dialog
    EXPECT_EQ(MessageCatalog::instance().getLocale(), "zh-CN");
    EXPECT_EQ(tools.dataCenterButton()->text(), msg("globalTools.dataCenter"));
    QStringList checked;
    for (QAction *action : tools.languageButton()->menu()->actions())
        if (action->isChecked())
            checked << action->text();
    // Choosing another language has to uncheck the previous one, not just check the new one.
    EXPECT_EQ(checked.size(), 1);
    EXPECT_TRUE(checked.first().startsWith("🇨🇳"));
}

TEST_F(GlobalToolsTest, ThemeMenuListsTheElevenThemesAndMarksTheCurrentOne)
{
    GlobalTools tools(*config, &theme, {});
    QMenu *menu = tools.themeButton()->menu();
    ASSERT_EQ(menu->actions().size(), 11);
    EXPECT_TRUE(menu->actions().at(1)->text().startsWith("🌙"));
    // The actions carry the theme's name as their object name, which is how findChild gets at
    // them.
    EXPECT_TRUE(menu->findChild<QAction *>("dark")->isChecked()) << "dark is the default";

    menu->findChild<QAction *>("tech-light-blue")->trigger();
    EXPECT_EQ(theme.getCurrentThemeName(), "tech-light-blue");
    EXPECT_EQ(config->ui().value("theme").toString(), "tech-light-blue");
    // Fetched again after the choice, so the checks do not depend on the menu pointer from before
    // the change.
    menu = tools.themeButton()->menu();
    EXPECT_TRUE(menu->findChild<QAction *>("tech-light-blue")->isChecked());
    EXPECT_FALSE(menu->findChild<QAction *>("dark")->isChecked());
    EXPECT_EQ(tools.themeButton()->text(), "🔷");
}

TEST_F(GlobalToolsTest, DataCentreNavigatesAndSettingsWaitForTheirDialog)
{
    // The first callback collects the paths navigated to, so the click can be checked without a
    // real page behind it.
    GlobalTools tools(*config, &theme, {[this](const QString &path) { navigated << path; }, {}});
    tools.dataCenterButton()->click();
    EXPECT_EQ(navigated, QStringList{"/system"});
    EXPECT_FALSE(tools.settingsButton()->isEnabled());
    int opened = 0;
    // Setting the handler is what enables the button; click() on a disabled button does nothing.
    tools.setSettingsHandler([&] { ++opened; });
    tools.settingsButton()->click();
    EXPECT_EQ(opened, 1);
}

TEST(UserMenu, ShowsTheBestNameWithItsFirstLetterAsAvatar)
{
    // An empty displayName is passed over in favour of the username, and without either a
    // translated default is shown. The avatar is the first letter in upper case, so "wang Li"
    // gives "W".
    struct Case
    {
        QJsonObject user;
        QString name;
        QString avatar;
    } cases[] = {
        {{{"displayName", "wang Li"}, {"username", "wli"}}, "wang Li", "W"},
        {{{"displayName", ""}, {"username", "operator"}}, "operator", "O"},
        {{}, msg("userInfo.admin"), msg("userInfo.admin").left(1).toUpper()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.name));
        UserMenu menu;
        menu.setUser(c.user);
        EXPECT_EQ(menu.shownName(), c.name);
        EXPECT_EQ(menu.avatar(), c.avatar);
    }
    UserMenu menu;
    int profile = 0, logout = 0;
    QObject::connect(&menu, &UserMenu::profileRequested, &menu, [&] { ++profile; });
    QObject::connect(&menu, &UserMenu::logoutRequested, &menu, [&] { ++logout; });
    // Profile comes first and logout second; the indexes below rely on that order. Separate
    // counters show that each entry emits its own signal once.
    const QList<QAction *> entries = menu.button()->menu()->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), msg("userInfo.profile"));
    entries[0]->trigger();
    entries[1]->trigger();
    EXPECT_EQ(profile, 1);
    EXPECT_EQ(logout, 1);
}

} // namespace
} // namespace velmora::testing
