/*
 * Checks the login form's validation against a table of inputs, each paired with the text key of
 * the first problem expected, or an empty string for a valid form. Each row runs as a test of its
 * own.
 */
#include "app/login/login_form.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct FormCase
{
    // Becomes part of the test's name, so it must be unique and contain only characters that gtest
    // accepts there.
    const char *name;
    LoginFormInput input;
    bool registering;
    const char *expectedKey;
};

class ValidateLoginForm : public ::testing::TestWithParam<FormCase>
{
};

TEST_P(ValidateLoginForm, reportsFirstProblem)
{
    const FormCase &c = GetParam();
    EXPECT_EQ(validateLoginForm(c.input, c.registering), QString::fromLatin1(c.expectedKey));
}

LoginFormInput form(const char *user, const char *password, const char *email = "")
{
    return {QString::fromUtf8(user), QString::fromUtf8(password), QString::fromUtf8(email), {}};
}

// Some rows fix the order of the checks. With "ab" and "12345" both fields are too short and the
// password is reported; with "123456" the username is. " ab " has four characters but two after
// trimming, so it is still too short. Length limits apply to registration alone: "an" with "1" may
// log in.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidateLoginForm,
    ::testing::Values(
        FormCase{"blankUsername", form("   ", "pw"), false, "system.login.errorEmptyUsername"},
        FormCase{"emptyPassword", form("ann", ""), false, "system.login.errorEmptyPassword"},
        FormCase{"loginNeedsNoEmail", form("an", "1"), false, ""},
        FormCase{"registerBlankEmail", form("ann", "secret1", " "), true, "system.login.errorEmptyEmail"},
        FormCase{"registerBadEmail", form("ann", "secret1", "ann@host"), true, "system.login.errorInvalidEmail"},
        FormCase{"registerSpaceInEmail", form("ann", "secret1", "a n@h.io"), true, "system.login.errorInvalidEmail"},
        FormCase{"registerShortPassword", form("ab", "12345", "a@b.io"), true, "system.login.errorPasswordLength"},
        FormCase{"registerShortUsernameAfterPassword", form("ab", "123456", "a@b.io"), true,
                 "system.login.errorUsernameLength"},
        FormCase{"registerTrimmedUsernameCounts", form(" ab ", "123456", "a@b.io"), true,
                 "system.login.errorUsernameLength"},
        FormCase{"registerValid", form("ann", "123456", "a@b.io"), true, ""}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace velmora
