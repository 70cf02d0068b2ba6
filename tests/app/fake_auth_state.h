/*
 * Stands in for the login session and the console menu, so that tests can choose each outcome and
 * count the calls. A test sets the public fields first, and the overrides then read them; a
 * successful restore or login copies `afterRestore` into `now`. Callbacks run before the call
 * returns, except for restores held back by restoreDeferred.
 */
#pragma once

#include "app/auth_state.h"

#include <vector>

namespace velmora::testing {

// A session whose state the test sets; restoreSession() either settles at
// once or waits until the test calls settleRestore().
class FakeAuthState : public AuthState
{
public:
    struct Session
    {
        bool authenticated = false;
        bool profile = false;
        QString role;
        QStringList permissions;
    };

    Session now;
    Session afterRestore; // what a successful restore leaves
    bool restoreFails = false;
    bool loginFails = false;
    QString lastLoginUser;
    bool restoreDeferred = false;
    bool restored = false;
    int restoreCalls = 0;
    std::vector<StatusCallback> pendingRestores;

    bool isAuthenticated() const override { return now.authenticated; }
    bool sessionRestored() const override { return restored; }
    bool hasProfile() const override { return now.profile; }
    QString role() const override { return now.role; }
    QStringList permissions() const override { return now.permissions; }

    void restoreSession(StatusCallback done) override
    {
        ++restoreCalls;
        // Set before the outcome is known, so a failed or waiting restore also counts as tried.
        restored = true;
        if (restoreDeferred)
            pendingRestores.push_back(std::move(done));
        else
            settle(done);
    }

    void settleRestore()
    {
        // The list is moved out first because a callback may start another restore, which would
        // add to it during the loop. Such a restore waits for the next settleRestore().
        auto pending = std::move(pendingRestores);
        pendingRestores.clear();
        for (auto &done : pending)
            settle(done);
    }

    void login(const QString &user, const QString &, StatusCallback done) override
    {
        lastLoginUser = user;
        if (loginFails) {
            done(Status::failure(QStringLiteral("wrong password")));
            return;
        }
        now = afterRestore;
        done({});
    }

private:
    void settle(const StatusCallback &done)
    {
        if (restoreFails) {
            done(Status::failure(QStringLiteral("refresh token rejected")));
            return;
        }
        // The session changes before the callback runs, because the callback may read it at once.
        // After a failure `now` keeps its old value.
        now = afterRestore;
        done({});
    }
};

class FakeMenuState : public MenuState
{
public:
    bool isLoaded = false;
    bool loadFails = false;
    int loadCalls = 0;

    bool loaded() const override { return isLoaded; }
    void loadMenu(StatusCallback done) override
    {
        ++loadCalls;
        // A failure leaves isLoaded false, so a caller that checks loaded() can try again.
        if (loadFails) {
            done(Status::failure(QStringLiteral("menu unavailable")));
            return;
        }
        isLoaded = true;
        done({});
    }
};

} // namespace velmora::testing
