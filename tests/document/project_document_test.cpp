/*
 * These tests drive a project document against a scripted HTTP server and check loading, saving
 * and naming. SetUp opens the project, so a test body starts with page A loaded and page B still a
 * stub. The tests then steer the answers through saveStatus and unreadable, and look at both the
 * document's state and the requests the server recorded.
 */
#include "document_fixture.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

namespace velmora::testing {
namespace {

// Ids are derived from names, so page "A" has the id "id-A". The entry has no graphics, which is
// what makes the outline yield stubs.
QJsonObject pageEntry(const QString &name)
{
    return {
        {"name", name}, {"id", QString("id-" + name)}, {"width", 800}, {"height", 600}, {"backgroundColor", "#000000"}};
}

// The full record adds a single rectangle, "r1" at (10, 20). A graphics count of 1 therefore tells
// a loaded page from a stub.
QJsonObject pageRecord(const QString &name)
{
    QJsonObject record = pageEntry(name);
    record.insert(
        "graphics",
        QJsonArray{QJsonObject{{"id", "r1"}, {"type", "rect"}, {"x", 10}, {"y", 20}, {"width", 30}, {"height", 40}}});
    return record;
}

// A scripted project server: pages A and B; page reads and saves answer as the test says.
class DocumentAgainstFakeServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerPlainTypes(factory);
        ASSERT_TRUE(server.start());
        // The handler reads the fixture's fields at request time, so a test can change the answers
        // after SetUp.
        server.setHandler([this](const RecordedRequest &r) {
            // This has to come before the general page read, which would otherwise take "outline"
            // for a page name.
            if (r.path.endsWith("/pages/outline"))
                return CannedReply::json(200, QJsonObject{{"success", true},
                                                          {"rootPages", QJsonArray{pageEntry("A"), pageEntry("B")}},
                                                          {"groups", QJsonArray{}}});
            if (r.path.endsWith("/pages/save"))
                return CannedReply::json(saveStatus, QJsonObject{{"success", saveStatus == 200}});
            if (r.method == "GET" && r.path.contains("/pages/")) {
                // The name is whatever follows the last slash: /api/v1/projects/p1/pages/B gives
                // "B".
                const QString name = QString::fromUtf8(r.path.mid(r.path.lastIndexOf('/') + 1));
                if (unreadable.contains(name))
                    return CannedReply::json(500, QJsonObject{{"message", "disk error"}});
                return CannedReply::json(200, QJsonObject{{"code", 0},
                                                          {"data", QJsonObject{{"success", true},
                                                                               {"data", pageRecord(name)}}}});
            }
            return CannedReply::json(404, QJsonObject{{"message", "Route not found"}});
        });
        window = std::make_unique<WindowDocument>(server.baseUrl(), network, nullptr, factory, "p1");
        // No test body has run yet, so unreadable is empty and the open has to succeed.
        ASSERT_TRUE(window->run([&](auto done) { window->document->open(done); }).ok() || !unreadable.isEmpty());
    }

    int saveRequests() const { return server.countRequests("POST", "/api/v1/projects/p1/pages/save"); }

    GraphicFactory factory;
    TestHttpServer server;
    QNetworkAccessManager network;
    int saveStatus = 200;
    // Holds page names, not ids, because the handler compares it with the end of the path.
    QStringList unreadable;
    // Declared last so that it is destroyed first, while the network, server and factory it was
    // given still exist.
    std::unique_ptr<WindowDocument> window;
};

TEST_F(DocumentAgainstFakeServer, OpensStubsAndReadsOnlyTheShownPage)
{
    ProjectDocument &doc = *window->document;
    EXPECT_FALSE(doc.isLazy("id-A"));
    EXPECT_TRUE(doc.isLazy("id-B"));
    EXPECT_EQ(window->store->page("id-A")->graphics().size(), 1u);
    EXPECT_FALSE(window->store->page("id-A")->isDirty());

    window->store->setCurrentPage("id-B");
    ASSERT_TRUE(waitUntil([&] { return !doc.isLazy("id-B"); }));
    // Going back and forth would start a second read of B if loaded pages were not remembered;
    // processEvents gives such a read a chance to start.
    window->store->setCurrentPage("id-A");
    window->store->setCurrentPage("id-B");
    QCoreApplication::processEvents();
    EXPECT_EQ(server.countRequests("GET", "/api/v1/projects/p1/pages/B"), 1) << "a loaded page is read once";
}

TEST_F(DocumentAgainstFakeServer, FailedSaveKeepsThePageDirtyUntilALaterSaveSucceeds)
{
    ProjectDocument &doc = *window->document;
    BasePage *a = window->store->page("id-A");
    a->moveGraphic("r1", 100, 100);
    ASSERT_TRUE(a->isDirty());

    // A refused save must leave both the dirty flag and the moved position alone, so that a retry
    // has something to write.
    saveStatus = 500;
    EXPECT_FALSE(window->run([&](auto done) { doc.saveAll(done); }).ok());
    EXPECT_EQ(doc.saveStatus(), ProjectDocument::SaveStatus::Error);
    EXPECT_TRUE(a->isDirty());
    EXPECT_EQ(a->findGraphicById("r1")->getPosition().x(), 100);

    saveStatus = 200;
    EXPECT_TRUE(window->run([&](auto done) { doc.saveAll(done); }).ok());
    EXPECT_EQ(doc.saveStatus(), ProjectDocument::SaveStatus::Success);
    EXPECT_FALSE(a->isDirty());
    const QJsonArray written = savedPages(server.requests().last());
    // Only A is sent: B was neither edited nor loaded.
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0].toObject().value("name").toString(), "A");
}

TEST_F(DocumentAgainstFakeServer, AnEditDuringASaveStaysDirty)
{
    ProjectDocument &doc = *window->document;
    BasePage *a = window->store->page("id-A");
    a->moveGraphic("r1", 100, 100);
    std::optional<Status> first;
    // saveAll is called directly and not through run, which would wait for the result and leave no
    // room for an edit in between.
    doc.saveAll([&](const Status &s) { first = s; });
    a->moveGraphic("r1", 200, 200); // before the server's answer arrives
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
    EXPECT_TRUE(first->ok());
    EXPECT_TRUE(a->isDirty()) << "the server confirmed the older state only";
}

// Two saves of the same page are queued without waiting, and the callbacks must come back in call
// order.
TEST_F(DocumentAgainstFakeServer, SavesRunOneAfterTheOtherInOrder)
{
    ProjectDocument &doc = *window->document;
    BasePage *a = window->store->page("id-A");
    a->moveGraphic("r1", 100, 100);
    std::vector<int> finished;
    doc.save({"id-A"}, [&](const Status &) { finished.push_back(1); });
    a->moveGraphic("r1", 300, 300);
    doc.save({"id-A"}, [&](const Status &) { finished.push_back(2); });
    // The event loop has not run since the calls, so no request can have reached the server yet.
    EXPECT_EQ(saveRequests(), 0);
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 2; }));
    EXPECT_EQ(finished, (std::vector<int>{1, 2}));
    const QJsonArray last = savedPages(server.requests().last());
    // The last request body is loaded into a throwaway page so that its position can be read; it
    // must be 300, not 100.
    BasePage written(nullptr, factory);
    written.fromJSON(last[0].toObject());
    ASSERT_NE(written.findGraphicById("r1"), nullptr);
    EXPECT_EQ(written.findGraphicById("r1")->getPosition().x(), 300) << "the newer state is written last";
    EXPECT_FALSE(a->isDirty());
}

TEST_F(DocumentAgainstFakeServer, AnUnreadablePageIsReadOnlyAndNeverWrittenBack)
{
    unreadable = {"B"};
    ProjectDocument &doc = *window->document;
    std::optional<QString> failed;
    QObject::connect(&doc, &ProjectDocument::pageLoadFailed, &doc, [&](const QString &id) { failed = id; });
    window->store->setCurrentPage("id-B");
    ASSERT_TRUE(waitUntil([&] { return failed.has_value(); }));
    EXPECT_TRUE(doc.isReadOnly("id-B"));

    // The stub is marked dirty by force so that only its read-only state can keep it from being
    // written. The save reports success although it sends nothing.
    window->store->page("id-B")->markDirty();
    EXPECT_TRUE(window->run([&](auto done) { doc.save({"id-B"}, done); }).ok());
    EXPECT_EQ(saveRequests(), 0) << "an empty stub must not overwrite the stored page";

    // Once the server can read B again, a retry lifts the read-only state and brings in its one
    // rectangle.
    unreadable.clear();
    EXPECT_TRUE(window->run([&](auto done) { doc.retryLoad("id-B", done); }).ok());
    EXPECT_FALSE(doc.isReadOnly("id-B"));
    EXPECT_EQ(window->store->page("id-B")->graphics().size(), 1u);
}

TEST_F(DocumentAgainstFakeServer, NamesStayUniqueInTheirFolder)
{
    ProjectDocument &doc = *window->document;
    EXPECT_FALSE(window->run([&](auto done) { doc.renamePage("id-A", "B", done); }).ok());
    // A name made only of spaces is refused like a taken one.
    EXPECT_FALSE(window->run([&](auto done) { doc.renamePage("id-A", "  ", done); }).ok());
    // Adding a page under a taken name does not fail as renaming does; the new page gets a number,
    // here "A-2".
    doc.addPage("A");
    EXPECT_NE(window->pageNamed("A-2"), nullptr);
}

} // namespace
} // namespace velmora::testing
