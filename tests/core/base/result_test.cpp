/*
 * Checks that a Result holds either a value or an error, says which, and hands back only that
 * side. The cases cover plain, same-typed, move-only and void values as well as a structured
 * error. Reading the wrong side is a programming mistake that ends the process, so those cases run
 * as death tests.
 */
#include "core/base/result.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

namespace {

// An error type with more than text, as velmora-server's ApiError.
struct CodedError
{
    int status = 0;
    QString message;
};

struct IntCase
{
    const char *name;
    Result<int> result;
    bool ok;
    int value;
    QString error;
};

} // namespace

TEST(Result, KeepsEitherTheValueOrTheError)
{
    // Success must not be judged by content: 0 is a valid value, and a failure with empty text is
    // still a failure.
    const IntCase cases[] = {
        {"value", Result<int>(42), true, 42, {}},
        {"zero is a value", Result<int>(0), true, 0, {}},
        {"error", Result<int>::failure(QStringLiteral("disk full")), false, 0, QStringLiteral("disk full")},
        {"empty error text is still an error", Result<int>::failure(QString()), false, 0, QString()},
    };
    for (const IntCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result.ok(), c.ok);
        EXPECT_EQ(static_cast<bool>(c.result), c.ok);
        if (c.ok)
            EXPECT_EQ(c.result.value(), c.value);
        else
            EXPECT_EQ(c.result.error(), c.error);
    }
}

TEST(Result, ValueAndErrorOfTheSameTypeStayApart)
{
    // With one type on both sides the constructor means success, and only failure() makes an
    // error.
    const Result<QString> value(QStringLiteral("text"));
    const Result<QString> error = Result<QString>::failure(QStringLiteral("text"));
    EXPECT_TRUE(value.ok());
    EXPECT_EQ(value.value(), QStringLiteral("text"));
    EXPECT_FALSE(error.ok());
    EXPECT_EQ(error.error(), QStringLiteral("text"));
}

TEST(Result, CarriesAnErrorTypeWhole)
{
    const Result<int, CodedError> failed = Result<int, CodedError>::failure({404, QStringLiteral("Role not found")});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().status, 404);
    EXPECT_EQ(failed.error().message, QStringLiteral("Role not found"));

    // With no value to carry, a default-constructed Result is a success.
    const Result<void, CodedError> done;
    EXPECT_TRUE(done.ok());
    const auto refused = Result<void, CodedError>::failure({403, QStringLiteral("no")});
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().status, 403);
}

TEST(Result, TakeValueMovesAMoveOnlyValueOut)
{
    Result<std::unique_ptr<int>> result(std::make_unique<int>(7));
    // unique_ptr cannot be copied, so this compiles only if takeValue moves the value out.
    std::unique_ptr<int> taken = result.takeValue();
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, 7);
}

TEST(Result, ValueCanBeChangedInPlace)
{
    Result<QString> result(QStringLiteral("a"));
    // value() on a non-const Result gives a reference to the stored value, so the append is still
    // there on the next read.
    result.value().append(QLatin1Char('b'));
    EXPECT_EQ(result.value(), QStringLiteral("ab"));
}

TEST(Result, StatusIsOkUnlessItFailed)
{
    const Status done;
    EXPECT_TRUE(done.ok());
    const Status failed = Status::failure(QStringLiteral("locked"));
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error(), QStringLiteral("locked"));
}

// Reading the side a Result does not hold stops the program with a message
// rather than reading garbage.
class ResultMisuse : public testing::Test
{
protected:
    // The threadsafe style starts the test program afresh for each death check instead of only
    // forking, which matters once other threads may be running. It has to be set before the first
    // EXPECT_DEATH.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ResultMisuse, ValueOfAnErrorAbortsNamingTheError)
{
    const Result<int> failed = Result<int>::failure(QStringLiteral("disk full"));
    // The pattern is a regular expression matched against stderr, hence the escaped brackets.
    EXPECT_DEATH((void)failed.value(), "value\\(\\) called on an error: disk full");
    Result<int> taken = Result<int>::failure(QStringLiteral("gone"));
    EXPECT_DEATH((void)taken.takeValue(), "called on an error: gone");
    const Result<int, CodedError> coded = Result<int, CodedError>::failure({500, QStringLiteral("storage")});
    // For a structured error the abort text has to contain its message field.
    EXPECT_DEATH((void)coded.value(), "called on an error: storage");
}

TEST_F(ResultMisuse, ErrorOfASuccessAborts)
{
    const Result<int> value(1);
    EXPECT_DEATH((void)value.error(), "error\\(\\) called on a success");
    const Status done;
    EXPECT_DEATH((void)done.error(), "error\\(\\) called on a success");
}
