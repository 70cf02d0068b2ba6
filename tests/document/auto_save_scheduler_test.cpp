/*
 * Tests when the auto-save scheduler saves after changes to a document. Graphic events on the bus
 * start or restart a timer on the virtual clock, and when it expires the scheduler calls the save
 * function given to it. The delay and the on/off switch come from a ConfigStore kept in memory.
 * The fixture counts saves and lets a test choose their result.
 */
#include "core/base/virtual_clock.h"

#include "document/auto_save_scheduler.h"
#include "core/graphics/editor_events.h"
#include "core/graphics/event_bus.h"
#include "stores/config_store.h"

#include <QHash>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

class AutoSaveTest : public ::testing::Test
{
protected:
    AutoSaveTest()
    {
        ConfigStorage storage;
        storage.getItem = [this](const QString &key) -> std::optional<QString> {
            // An absent key must give no value, which differs from a stored empty string.
            if (!items.contains(key))
                return std::nullopt;
            return items.value(key);
        };
        storage.setItem = [this](const QString &key, const QString &value) {
            items.insert(key, value);
            return Status();
        };
        config = std::make_unique<ConfigStore>(storage);
        // The scheduler takes a reference to the config store, so the store is created first and,
        // being declared earlier, destroyed later.
        scheduler = std::make_unique<AutoSaveScheduler>(bus, *config, clock, [this](auto done) {
            ++saves;
            // saveResult is read when the save happens, so a test can change it after the fixture
            // is built.
            done(saveResult);
        });
    }

    QHash<QString, QString> items;
    EventBus bus;
    VirtualClock clock;
    std::unique_ptr<ConfigStore> config;
    std::unique_ptr<AutoSaveScheduler> scheduler;
    int saves = 0;
    Status saveResult;
};

TEST_F(AutoSaveTest, EveryGraphicChangeRestartsTheOneTimer)
{
    bus.emitEvent(Events::GRAPHIC_ADDED);
    clock.advance(200'000);
    bus.emitEvent(Events::GRAPHIC_UPDATED);
    clock.advance(200'000);
    bus.emitEvent(Events::GRAPHIC_REMOVED);
    // Three changes leave one timer, restarted each time: the last change comes at 400 s, so the
    // save is due at 700 s.
    EXPECT_EQ(clock.pendingCount(), 1u);
    clock.advance(299'999);
    EXPECT_EQ(saves, 0);
    clock.advance(1);
    EXPECT_EQ(saves, 1) << "300 s after the last change";
    EXPECT_FALSE(scheduler->isPending());

    bus.emitEvent(Events::GRAPHIC_SELECTED);
    EXPECT_FALSE(scheduler->isPending()) << "selection is not a change";
}

TEST_F(AutoSaveTest, MovesAndResizesAloneStartTheTimer)
{
    for (const QString &event : {Events::GRAPHIC_MOVED, Events::GRAPHIC_RESIZED}) {
        // Reset for each event, so that each must cause a save of its own.
        saves = 0;
        bus.emitEvent(event);
        EXPECT_TRUE(scheduler->isPending()) << qPrintable(event);
        clock.advance(300'000);
        EXPECT_EQ(saves, 1) << qPrintable(event);
    }
}

TEST_F(AutoSaveTest, IntervalIsClampedWhereItIsUsed)
{
    struct Case
    {
        QJsonValue seconds;
        int expectedMs;
    };
    // Numbers are held between 60 s and 600 s, so 5 and -3 both give 60 s. Text or a missing value
    // gives the default of 300 s.
    for (const Case &c : {Case{5, 60'000}, Case{120, 120'000}, Case{86'400, 600'000}, Case{-3, 60'000},
                          Case{"soon", 300'000}, Case{QJsonValue(), 300'000}}) {
        QJsonObject settings{{"enabled", true}};
        // A null value in the table means the key is left out altogether.
        if (!c.seconds.isNull())
            settings.insert("interval", c.seconds);
        EXPECT_EQ(AutoSaveScheduler::intervalMs(settings), c.expectedMs);
    }
    // The same limit applies to a value from the store: 1 s becomes 60 s.
    config->updateAutoSaveConfig({{"interval", 1}});
    bus.emitEvent(Events::GRAPHIC_ADDED);
    clock.advance(59'999);
    EXPECT_EQ(saves, 0);
    clock.advance(1);
    EXPECT_EQ(saves, 1);
}

TEST_F(AutoSaveTest, SwitchingItOffCancelsAndStartsNothing)
{
    bus.emitEvent(Events::GRAPHIC_ADDED);
    ASSERT_TRUE(scheduler->isPending());
    config->updateAutoSaveConfig({{"enabled", false}});
    EXPECT_FALSE(scheduler->isPending());
    bus.emitEvent(Events::GRAPHIC_UPDATED);
    // 1000 s exceeds the longest allowed interval of 600 s, so no pending save could go unnoticed.
    clock.advance(1'000'000);
    EXPECT_EQ(saves, 0);
}

TEST_F(AutoSaveTest, AFailedAutoSaveIsReported)
{
    saveResult = Status::failure(QStringLiteral("HTTP 500"));
    // Stays empty unless the signal arrives, which tells a missing report from a reported status.
    std::optional<Status> reported;
    QObject::connect(scheduler.get(), &AutoSaveScheduler::autoSaved, scheduler.get(),
                     [&](const Status &s) { reported = s; });
    bus.emitEvent(Events::GRAPHIC_UPDATED);
    clock.advance(300'000);
    ASSERT_TRUE(reported.has_value());
    EXPECT_EQ(reported->error(), "HTTP 500");
}

} // namespace
} // namespace velmora::testing
