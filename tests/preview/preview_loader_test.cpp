/*
 * Runs PreviewLoader against a canned server reply and a hand-off store in a temporary SQLite
 * file, and checks the outcome it delivers. A test fills handOff and reply as needed and calls
 * load(), whose read callback notes the requested page in reads and answers with reply. The table
 * covers loads that end in an error with a title, message and hint; the two plain tests cover how
 * server and handed-over pages are merged and which page becomes current. Texts are compared
 * literally, so the fixture sets the locale first.
 */
#include "mixed_page.h"

#include "core/base/virtual_clock.h"
#include "core/graphics/graphic_factory.h"
#include "core/i18n/message_catalog.h"
#include "core/page/base_page.h"
#include "core/storage/local_store.h"
#include "document/preview_storage.h"
#include "preview/preview_loader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Wraps the JSON in a successful 200 answer, so a case built on it can fail only by what the
// loader finds in the body, not by the transport.
ApiOutcome body(const QJsonValue &json)
{
    return ApiOutcome::success({200, json, {}});
}

class PreviewLoaderTest : public ::testing::Test
{
protected:
    // The message catalogue is shared by the whole process, so the locale is set for each test
    // instead of relying on what an earlier one left.
    PreviewLoaderTest()
    {
        testing::registerPlainTypes(factory);
        MessageCatalog::instance().loadBuiltinTables();
        MessageCatalog::instance().setLocale(QStringLiteral("en-US"));
    }

    // Works as a plain function because the read callback returns an already settled call. The
    // outcome must arrive before load() returns: the callback writes to a local by reference, and
    // a later answer would find it gone.
    PreviewLoadOutcome load(const PreviewRequest &request)
    {
        PreviewLoader loader({factory,
                              [this](const QString &projectId, const QString &pageName, const QString &) {
                                  reads << projectId + QLatin1Char('/') + pageName;
                                  return ApiCall::settledWith(reply);
                              },
                              &handOff, QSizeF(1280, 720)});
        PreviewLoadOutcome outcome;
        loader.load(request, nullptr, [&outcome](PreviewLoadOutcome o) { outcome = std::move(o); });
        return outcome;
    }

    // Declaration order matters: the store opens its file inside dir and uses clock, and the
    // hand-off uses both store and clock. Destruction runs backwards, so the store goes before its
    // directory.
    QTemporaryDir dir;
    VirtualClock clock{10'000'000};
    LocalStore local{dir.filePath(QStringLiteral("store.sqlite")), &clock};
    PreviewStorage handOff{local, nullptr, &clock};
    GraphicFactory factory;
    ApiOutcome reply;
    QStringList reads;
};

// One row of the error table. The reply is a function, so the outcome is built when the test runs
// and not while the table is set up.
struct ErrorCase
{
    const char *name;
    PreviewRequest request;
    std::function<ApiOutcome()> reply;
    const char *title;
    const char *message;
    const char *hint;
};

const char *NOT_FOUND_HINT = "Open the page in the editor and use \"Preview in New Tab\" first.";

class PreviewLoaderErrors : public PreviewLoaderTest, public ::testing::WithParamInterface<ErrorCase>
{
};

// The hand-off store stays empty here, so no handed-over page can stand in for the failed one.
TEST_P(PreviewLoaderErrors, EndsInTheErrorStateWithItsTexts)
{
    const ErrorCase &c = GetParam();
    reply = c.reply();
    const PreviewLoadOutcome outcome = load(c.request);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->title, QString::fromUtf8(c.title));
    EXPECT_EQ(outcome.error->message, QString::fromUtf8(c.message));
    EXPECT_EQ(outcome.error->hint, QString::fromUtf8(c.hint));
    EXPECT_TRUE(outcome.pages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, PreviewLoaderErrors,
    ::testing::Values(
        ErrorCase{"ProjectWithoutPageName", {{}, "demo", {}, {}, {}}, [] { return ApiOutcome(); },
                  "Cannot load preview", "Preview data not found", NOT_FOUND_HINT},
        ErrorCase{"DocumentWithoutIdAndName",
                  {{}, "demo", "Overview", {}, {}},
                  [] { return body(QJsonObject{{"success", true}, {"data", QJsonObject{{"width", 800}}}}); },
                  "Data validation failed", "Missing basic page information",
                  "Please try regenerating the preview in the editor."},
        ErrorCase{"ServerFailure", {{}, "demo", "Overview", {}, {}},
                  [] {
                      // The 404 carries its own message, "no page", yet the expected text is the
                      // loader's: the server's wording does not reach the user in this case.
                      ApiError error;
                      error.status = 404;
                      error.message = QStringLiteral("no page");
                      return ApiOutcome::failure(error);
                  },
                  "Cannot load preview", "Preview data not found", NOT_FOUND_HINT},
        ErrorCase{"EmptyDocument", {{}, "demo", "Overview", {}, {}},
                  [] { return body(QJsonObject{{"success", true}, {"data", QJsonValue::Null}}); },
                  "Cannot load preview", "Preview data not found", NOT_FOUND_HINT},
        ErrorCase{"TemplateModeWithoutHandOff", {"template", {}, {}, {}, {}}, [] { return ApiOutcome(); },
                  "Cannot load preview", "Preview data not found", NOT_FOUND_HINT},
        ErrorCase{"UnknownHandedOverPage", {{}, {}, {}, {}, "page-9"}, [] { return ApiOutcome(); },
                  "Cannot load preview", "Preview data not found", NOT_FOUND_HINT}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PreviewLoaderTest, AServerPageComesFirstAndHandedOverPagesFollowWithoutRepeats)
{
    // Page p1 is in the hand-off and in the server's reply, p2 in the hand-off alone: three
    // entries, but two pages are expected.
    handOff.saveAllPagesData({{QStringLiteral("Overview"), {{"id", "p1"}, {"name", "Overview"}}},
                              {QStringLiteral("Pumps"), {{"id", "p2"}, {"name", "Pumps"}}}});
    reply = body(QJsonObject{{"success", true},
                             {"data", QJsonObject{{"id", "p1"}, {"name", "Overview"}, {"height", 900}}}});
    const PreviewLoadOutcome outcome = load({{}, "demo", "Overview", {}, {}});
    ASSERT_FALSE(outcome.error.has_value());
    EXPECT_EQ(reads, QStringList{"demo/Overview"});
    ASSERT_EQ(outcome.pages.size(), 2u);
    EXPECT_EQ(outcome.pages[0]->id(), "p1");
    EXPECT_EQ(outcome.pages[0]->width(), 1280); // the window's width when the page has none
    // The handed-over p1 has no height, so 900 shows that the server's copy was the one kept.
    EXPECT_EQ(outcome.pages[0]->height(), 900);
    EXPECT_EQ(outcome.pages[1]->id(), "p2");
    EXPECT_EQ(outcome.currentPageId, "p1");
    EXPECT_EQ(outcome.projectId, "demo");
}

TEST_F(PreviewLoaderTest, TheEditorsPageIdIsReadFromTheHandOffWithTheProjectForLiveData)
{
    // Saved once and read by both loads below, so reading the hand-off must not use it up.
    handOff.saveAllPagesData({{QStringLiteral("Overview"), {{"id", "p1"}, {"name", "Overview"}}},
                              {QStringLiteral("Pumps"), {{"id", "p2"}, {"name", "Pumps"}}}});
    // The reply is left unset, because a request that carries a page id found in the hand-off must
    // not ask the server even when project and page name are given.
    const PreviewLoadOutcome withProject = load({{}, "demo", "Pumps", {}, "p2"});
    ASSERT_FALSE(withProject.error.has_value());
    EXPECT_TRUE(reads.isEmpty()); // the edited copy wins over the stored one
    EXPECT_EQ(withProject.currentPageId, "p2");
    EXPECT_EQ(withProject.projectId, "demo");

    // Without a project in the request the outcome still carries a project id, the fixed
    // "template-mode".
    const PreviewLoadOutcome alone = load({{}, {}, {}, {}, "p2"});
    EXPECT_EQ(alone.currentPageId, "p2");
    EXPECT_EQ(alone.projectId, "template-mode");
}

} // namespace
} // namespace velmora
