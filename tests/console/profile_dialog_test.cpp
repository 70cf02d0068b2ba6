/*
 * Drives the profile dialog through its fields and its two save calls, and checks the requests it
 * sends and the messages it shows. A fake service records each request body and keeps the
 * callback, so a test plays the server's answer when it wants to. The password success message
 * disappears by a virtual clock that the test moves forward. The message catalog is shared by the
 * whole process, so a test that changes the language has to put it back.
 */
#include "console/console_api.h"
#include "console/profile_dialog.h"
#include "core/i18n/message_catalog.h"

#include "core/base/virtual_clock.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

class FakeProfileService : public ProfileService
{
public:
    QList<QJsonObject> passwordRequests, profileRequests;
    // Shared by both kinds of request, so answer one before sending the next.
    Done pending;

    void updateProfile(const QJsonObject &body, QObject *, Done done) override
    {
        profileRequests.append(body);
        pending = std::move(done);
    }
    void changePassword(const QJsonObject &body, QObject *, Done done) override
    {
        passwordRequests.append(body);
        pending = std::move(done);
    }
};

struct DialogFixture
{
    // Members are built before this body runs, so the dialog already exists when the tables are
    // loaded and the language is set.
    DialogFixture()
    {
        MessageCatalog::instance().loadBuiltinTables();
        MessageCatalog::instance().setLocale(QStringLiteral("en-US"));
    }
    // The dialog is given the service and the clock, so both are declared before it and outlive
    // it.
    FakeProfileService service;
    VirtualClock clock;
    ProfileDialog dialog{service, clock, QJsonObject{{"displayName", "Ann"}}, QStringLiteral("admin")};

    void fillPassword(const QString &oldPassword, const QString &newPassword, const QString &confirmation)
    {
        dialog.oldPasswordEdit()->setText(oldPassword);
        dialog.newPasswordEdit()->setText(newPassword);
        dialog.confirmPasswordEdit()->setText(confirmation);
    }
};

} // namespace

TEST(ProfileDialog, RefusedPasswordsSendNothing)
{
    struct Case
    {
        const char *oldPassword, *newPassword, *confirmation, *key;
    };
    // Each row breaks a single rule: seven characters where eight are needed, no old password, and
    // a confirmation that differs.
    const Case cases[] = {
        {"old", "seven77", "seven77", "system.layout.passwordMinLength"},
        {"", "eight888", "eight888", "system.layout.oldPasswordRequired"},
        {"old", "eight888", "other888", "system.layout.passwordMismatch"},
    };
    for (const Case &c : cases) {
        DialogFixture f;
        f.fillPassword(c.oldPassword, c.newPassword, c.confirmation);
        f.dialog.changePassword();
        EXPECT_TRUE(f.service.passwordRequests.isEmpty()) << c.key;
        EXPECT_EQ(f.dialog.passwordMessage(), msg(QLatin1String(c.key))) << c.key;
        // If the catalog lacked the entry and handed back the key, the check above would still
        // pass; this one would not.
        EXPECT_NE(f.dialog.passwordMessage(), QLatin1String(c.key)) << "untranslated " << c.key;
    }
}

TEST(ProfileDialog, PasswordChangeOutcomes)
{
    DialogFixture f;
    f.fillPassword("old", "eight888", "eight888");
    f.dialog.changePassword();
    ASSERT_EQ(f.service.passwordRequests.size(), 1);
    EXPECT_EQ(f.service.passwordRequests[0],
              (QJsonObject{{"oldPassword", "old"}, {"newPassword", "eight888"}, {"confirmPassword", "eight888"}}));

    // A reason given by the server is shown word for word.
    f.service.pending(false, {}, QStringLiteral("Current password is wrong"));
    EXPECT_EQ(f.dialog.passwordMessage(), QStringLiteral("Current password is wrong"));
    EXPECT_EQ(f.dialog.newPasswordEdit()->text(), QStringLiteral("eight888")); // kept for another try

    // The fields kept their text after the failure, so the same request can go out without filling
    // them in again.
    f.dialog.changePassword();
    // With no reason from the server the dialog falls back to its own message.
    f.service.pending(false, {}, QString());
    EXPECT_EQ(f.dialog.passwordMessage(), msg("system.layout.passwordChangeFailed"));

    f.dialog.changePassword();
    f.service.pending(true, {}, QString());
    EXPECT_EQ(f.dialog.passwordMessage(), msg("system.layout.passwordChanged"));
    EXPECT_TRUE(f.dialog.oldPasswordEdit()->text().isEmpty());
    EXPECT_TRUE(f.dialog.newPasswordEdit()->text().isEmpty());
    EXPECT_TRUE(f.dialog.confirmPasswordEdit()->text().isEmpty());
    // The message is gone as soon as exactly this much time has passed.
    f.clock.advance(ProfileDialog::SUCCESS_SHOWN_MS);
    EXPECT_TRUE(f.dialog.passwordMessage().isEmpty());
}

TEST(ProfileDialog, ProfileSaveSendsOnlyFilledFieldsAndReportsTheReply)
{
    DialogFixture f;
    QJsonObject saved;
    QObject::connect(&f.dialog, &ProfileDialog::profileSaved, [&](const QJsonObject &data) { saved = data; });
    // An empty email must be left out of the body, not sent as an empty text.
    f.dialog.emailEdit()->clear();
    f.dialog.saveProfile();
    ASSERT_EQ(f.service.profileRequests.size(), 1);
    EXPECT_EQ(f.service.profileRequests[0], (QJsonObject{{"displayName", "Ann"}}));
    // The object in the reply is what profileSaved passes on to its listeners.
    f.service.pending(true, QJsonObject{{"displayName", "Ann"}}, {});
    EXPECT_EQ(saved.value("displayName").toString(), QStringLiteral("Ann"));
    EXPECT_EQ(f.dialog.profileMessage(), msg("system.layout.profileSaved"));

    f.dialog.saveProfile();
    f.service.pending(false, {}, {});
    EXPECT_EQ(f.dialog.profileMessage(), msg("system.layout.saveFailed"));
    f.dialog.reject(); // closing clears every message
    EXPECT_TRUE(f.dialog.profileMessage().isEmpty());
    EXPECT_TRUE(f.dialog.passwordMessage().isEmpty());
}

TEST(ProfileDialog, LanguageSwitchRetitlesTheOpenDialog)
{
    DialogFixture f;
    // Five characters are too few, so a refusal message is on show when the language changes.
    f.fillPassword("old", "short", "short");
    f.dialog.changePassword();
    const QString englishTitle = f.dialog.windowTitle();
    const QString englishMessage = f.dialog.passwordMessage();
    // Both the title and the message already on show must follow. The dialog therefore cannot just
    // keep the finished English text of a message.
    MessageCatalog::instance().setLocale(QStringLiteral("zh-CN"));
    EXPECT_NE(f.dialog.windowTitle(), englishTitle);
    // msg() looks the key up in the language now set, so this compares with the Chinese text.
    EXPECT_EQ(f.dialog.windowTitle(), msg("system.layout.userSettings"));
    EXPECT_EQ(f.dialog.passwordMessage(), msg("system.layout.passwordMinLength"));
    EXPECT_NE(f.dialog.passwordMessage(), englishMessage);
    // Without this, later tests in the same process would run in Chinese.
    MessageCatalog::instance().setLocale(QStringLiteral("en-US"));
}
