/*
 * Checks which shortcut, if any, answers a key sent to the focused widget. Each test registers
 * JSON entries for a scope widget with a callback that notes the id, then sends keys through
 * press() and compares the ids in the order they fired. The service is one shared instance, so
 * bindings outlive a test unless their scope is unregistered. Key combination, priority, context,
 * scope and the focused widget's own use of a key all take part in the choice.
 */
#include "editor/tools/keyboard/keyboard_service.h"

#include <QApplication>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

// Builds one entry in the JSON form that both registering and rebinding take. The defaults give a
// plain key in the "edit" context at priority 5.
QJsonObject shortcut(const QString &id, const QString &key, bool ctrl = false, bool shift = false,
                     const QString &context = "edit", int priority = 5)
{
    return {{"id", id},
            {"key", key},
            {"modifiers", QJsonObject{{"ctrl", ctrl}, {"shift", shift}, {"alt", false}, {"meta", false}}},
            {"context", context},
            {"priority", priority}};
}

// A window with a plain focusable area, a text field and a list, in the "edit" context.
class KeyboardServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        area = new QWidget;
        area->setFocusPolicy(Qt::StrongFocus);
        field = new QLineEdit;
        list = new QListWidget;
        layout->addWidget(area);
        layout->addWidget(field);
        layout->addWidget(list);
        // The window has to be shown and active before a child can take the focus, and press()
        // sends its events to the focus widget.
        window->show();
        QApplication::setActiveWindow(window.get());
        area->setFocus();
        service().setContext(window.get(), KeyboardContext::Edit);
    }
    // The callbacks hold this fixture's address, so they must be gone from the shared service
    // before the fixture is destroyed.
    void TearDown() override { service().unregisterScope(window.get()); }

    static KeyboardService &service() { return KeyboardService::instance(); }

    void on(const QJsonObject &entry)
    {
        service().registerShortcut(entry, window.get(), [this, entry] { fired << entry["id"].toString(); });
    }

    // As the platform delivers a key: the shortcut override first, then the press, at the focus.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Taken once, so all three events reach the same widget even if a shortcut moves the
        // focus.
        QWidget *focus = QApplication::focusWidget();
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers);
        // Qt key events start out accepted. Clearing that means an accepted override shows that a
        // receiver claimed the key.
        override.ignore();
        QApplication::sendEvent(focus, &override);
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        down.ignore();
        QApplication::sendEvent(focus, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(focus, &up);
    }

    std::unique_ptr<QWidget> window;
    QWidget *area = nullptr;
    QLineEdit *field = nullptr;
    QListWidget *list = nullptr;
    QStringList fired;
};

TEST_F(KeyboardServiceTest, OnlyTheExactCombinationFires)
{
    on(shortcut("moveUp", "arrowup"));
    on(shortcut("moveUpLarge", "arrowup", false, true));
    on(shortcut("undo", "z", true));
    on(shortcut("redoZ", "z", true, true));
    press(Qt::Key_Up);
    press(Qt::Key_Up, Qt::ShiftModifier);
    press(Qt::Key_Z, Qt::ControlModifier);
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    // Ctrl+Z is bound, but the extra Alt makes this a different combination, so five presses give
    // four ids.
    press(Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(fired, (QStringList{"moveUp", "moveUpLarge", "undo", "redoZ"}));
}

TEST_F(KeyboardServiceTest, HigherPriorityWinsAndEqualPrioritiesKeepTheirOrder)
{
    // Both have priority 5, so the one registered earlier fires, and it fires alone. "urgent"
    // comes last but wins with 10.
    on(shortcut("first", "s", true));
    on(shortcut("second", "s", true));
    press(Qt::Key_S, Qt::ControlModifier);
    on(shortcut("urgent", "s", true, false, "edit", 10));
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(fired, (QStringList{"first", "urgent"}));
}

TEST_F(KeyboardServiceTest, BindingsFireOnlyInTheirContextOrEverywhereWhenGlobal)
{
    on(shortcut("inPreview", "f6", false, false, "preview"));
    on(shortcut("anywhere", "f7", false, false, "global"));
    press(Qt::Key_F6);
    press(Qt::Key_F7);
    // The focused area now has a context of its own, which takes the place of the window's, so F6
    // fires only on this second press.
    service().setContext(area, KeyboardContext::Preview);
    press(Qt::Key_F6);
    EXPECT_EQ(fired, (QStringList{"anywhere", "inPreview"}));
}

TEST_F(KeyboardServiceTest, TextFieldsAndListsKeepTheirOwnKeys)
{
    on(shortcut("delete", "delete"));
    on(shortcut("left", "arrowleft"));
    on(shortcut("selectAll", "a", true));
    on(shortcut("save", "s", true));
    on(shortcut("preview", "f5"));
    struct Case
    {
        QWidget *focus;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool dispatched;
    };
    // The text field keeps Delete, Left and Ctrl+A for editing but lets Ctrl+S and F5 through. The
    // list keeps Left but not Ctrl+A, and the plain area keeps none of the keys tried on it.
    const Case cases[] = {
        {field, Qt::Key_Delete, Qt::NoModifier, false}, {field, Qt::Key_Left, Qt::NoModifier, false},
        {field, Qt::Key_A, Qt::ControlModifier, false}, {field, Qt::Key_S, Qt::ControlModifier, true},
        {field, Qt::Key_F5, Qt::NoModifier, true},      {list, Qt::Key_Left, Qt::NoModifier, false},
        {list, Qt::Key_A, Qt::ControlModifier, true},   {area, Qt::Key_Delete, Qt::NoModifier, true},
        {area, Qt::Key_Left, Qt::NoModifier, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 key %2").arg(c.focus->metaObject()->className()).arg(c.key).toStdString());
        c.focus->setFocus();
        // Each case counts only its own press.
        fired.clear();
        press(c.key, c.modifiers);
        EXPECT_EQ(fired.size(), c.dispatched ? 1 : 0);
    }
}

TEST_F(KeyboardServiceTest, ABindingOutsideTheFocusedScopeDoesNotFire)
{
    // This widget is neither the focused one nor a parent of it.
    QWidget other;
    service().registerShortcut(shortcut("elsewhere", "delete"), &other, [this] { fired << "elsewhere"; });
    press(Qt::Key_Delete);
    EXPECT_TRUE(fired.isEmpty());
    // TearDown only clears the window's scope, so this one has to go before the local widget does.
    service().unregisterScope(&other);
}

TEST_F(KeyboardServiceTest, RebindingMovesTheShortcutToItsNewKey)
{
    on(shortcut("group", "g", true));
    // The entry brings no callback. It is matched by id, and the callback given at registration
    // now answers Ctrl+K instead of Ctrl+G.
    service().updateShortcuts(QJsonArray{shortcut("group", "k", true)});
    press(Qt::Key_G, Qt::ControlModifier);
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(fired, (QStringList{"group"}));
}

TEST(KeyboardServiceKeys, KeyNamesAreTheLowerCaseNamesShortcutsUse)
{
    // A modifier pressed alone has an empty name. The events all carry Shift, yet the letter still
    // comes out in lower case.
    const std::pair<int, QString> cases[] = {
        {Qt::Key_Up, "arrowup"}, {Qt::Key_Escape, "escape"}, {Qt::Key_Backspace, "backspace"},
        {Qt::Key_F5, "f5"},      {Qt::Key_A, "a"},           {Qt::Key_7, "7"},
        {Qt::Key_Shift, ""}};
    for (const auto &[key, name] : cases) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::ShiftModifier);
        EXPECT_EQ(KeyboardService::keyName(event), name) << key;
    }
}

} // namespace
} // namespace velmora
