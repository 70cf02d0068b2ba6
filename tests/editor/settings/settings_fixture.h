/*
 * Gives settings tests a full set of services without disk, real dialogs or real time.
 * ScriptedPrompts and BusRecorder stand in for the user and for a bus listener, and keep logs that
 * tests read back. In SettingsFixture the ConfigStore reads and writes the stored hash through two
 * callbacks, and services bundles the store, bus, themes, prompts and clock for the view under
 * test. Members are built in declaration order, so that order matters.
 */
#pragma once

#include "core/graphics/event_bus.h"
#include "editor/settings/settings_services.h"
#include "stores/config_store.h"
#include "core/base/virtual_clock.h"
#include "theme/theme_manager.h"

#include <QHash>
#include <QJsonDocument>
#include <QVariant>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace velmora::testing {

// Answers the dialog's questions from a queue (accepting when it runs dry) and
// records what it was asked and told.
class ScriptedPrompts final : public SettingsPrompts
{
public:
    void confirm(const QString &message, std::function<void(bool)> answer) override
    {
        confirmations.append(message);
        bool accepted = true;
        if (!answers.empty()) {
            accepted = answers.front();
            // Popped before the callback runs, so a confirm made from inside answer gets the next
            // scripted reply.
            answers.pop_front();
        }
        answer(accepted);
    }
    void showError(const QString &message) override { errors.append(message); }
    void showSuccess(const QString &message) override { successes.append(message); }

    std::deque<bool> answers;
    QStringList confirmations;
    QStringList errors;
    QStringList successes;
};

// Every emission of the watched bus events, in order.
class BusRecorder
{
public:
    BusRecorder(EventBus &bus, const QStringList &events)
    {
        for (const QString &event : events)
            m_subscriptions.emplace_back(bus, event, [this, event](const QVariant &payload) {
                names.append(event);
                payloads.append(payload);
            });
    }
    QStringList names;
    QVariantList payloads;

private:
    // Declared last so that it is destroyed first, while the lists its handlers append to still
    // exist. The handlers capture this, so a recorder must stay at one address.
    std::vector<EventSubscription> m_subscriptions;
};

// A configuration kept in memory, a bus, a theme manager, scripted prompts
// and virtual time: everything the settings views need.
class SettingsFixture : public ::testing::Test
{
protected:
    ConfigStorage memoryStorage()
    {
        return {[this](const QString &key) -> std::optional<QString> {
                    if (!stored.contains(key))
                        return std::nullopt;
                    return stored.value(key);
                },
                [this](const QString &key, const QString &value) -> Status {
                    // A refused write returns before the counter and the hash, so writes counts
                    // successful ones only.
                    if (failWrites)
                        return Status::failure(QStringLiteral("storage full"));
                    ++writes;
                    stored.insert(key, value);
                    return {};
                }};
    }

    QJsonObject storedConfig() const
    {
        // With nothing stored yet, the empty text parses to an empty object.
        return QJsonDocument::fromJson(stored.value(QString::fromLatin1(ConfigStore::STORAGE_KEY)).toUtf8()).object();
    }

    // Must come before config, whose callbacks look into it.
    QHash<QString, QString> stored;
    int writes = 0;
    bool failWrites = false;
    ConfigStore config{memoryStorage()};
    EventBus bus;
    ThemeManager themes;
    ScriptedPrompts prompts;
    VirtualClock clock;
    int clearCalls = 0;
    Status clearResult;
    // Comes last because it takes the members above, two of them by address.
    SettingsServices services{config,
                              bus,
                              themes,
                              [this] {
                                  ++clearCalls;
                                  return clearResult;
                              },
                              &prompts,
                              &clock};
};

} // namespace velmora::testing
