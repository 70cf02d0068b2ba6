/*
 * Checks the rules for accepting a password change, for choosing which profile fields to send and
 * for labelling a role, all as plain functions from values to a result.
 */
#include "console/profile_rules.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(ProfileRules, PasswordChangeChecks)
{
    struct Case
    {
        const char *oldPassword, *newPassword, *confirmation, *error;
    };
    // An empty key means the change is accepted. Two empty new passwords match each other, yet
    // they are still refused as too short.
    const Case cases[] = {
        {"", "longenough", "longenough", "system.layout.oldPasswordRequired"},
        {"old", "seven77", "seven77", "system.layout.passwordMinLength"},
        {"old", "", "", "system.layout.passwordMinLength"},
        {"old", "eight888", "eight889", "system.layout.passwordMismatch"},
        {"old", "eight888", "eight888", ""},
        {"old", "密码密码密码密码", "密码密码密码密码", ""}, // eight characters, not bytes
    };
    // Decoding as UTF-8 matters for the last row: its eight characters take 24 bytes.
    for (const Case &c : cases)
        EXPECT_EQ(profile_rules::passwordChangeError(QString::fromUtf8(c.oldPassword), QString::fromUtf8(c.newPassword),
                                                     QString::fromUtf8(c.confirmation)),
                  QString::fromLatin1(c.error))
            << c.newPassword;
}

TEST(ProfileRules, ProfileUpdateLeavesOutEmptyValues)
{
    EXPECT_EQ(profile_rules::profileUpdate("Ann", ""), (QJsonObject{{"displayName", "Ann"}}));
    // A name of blanks only counts as empty and is left out.
    EXPECT_EQ(profile_rules::profileUpdate("  ", "a@b.c"), (QJsonObject{{"email", "a@b.c"}}));
    EXPECT_TRUE(profile_rules::profileUpdate("", "").isEmpty());
}

TEST(ProfileRules, RoleLabels)
{
    // The angle brackets show whether a label went through the translation.
    const auto translate = [](const QString &key) -> QString { return QLatin1Char('<') + key + QLatin1Char('>'); };
    EXPECT_EQ(profile_rules::roleLabel("admin", translate), QStringLiteral("<system.layout.roleAdmin>"));
    EXPECT_EQ(profile_rules::roleLabel("user", translate), QStringLiteral("<system.layout.roleUser>"));
    EXPECT_EQ(profile_rules::roleLabel("viewer", translate), QStringLiteral("<system.layout.roleViewer>"));
    // An unknown role is shown as it is, untranslated, and an empty one as a dash.
    EXPECT_EQ(profile_rules::roleLabel("operator", translate), QStringLiteral("operator"));
    EXPECT_EQ(profile_rules::roleLabel("", translate), QStringLiteral("-"));
}
