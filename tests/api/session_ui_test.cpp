/*
 * Drives the connection banner and the message boxes, mostly through an ApiClient talking to a
 * local test server. The outage test stops that server, parks a rename, restarts it and follows
 * the banner from queued through reconnecting to hidden, advancing the fixture's clock for the
 * timed steps. The box tests build a MessageBoxService on a window, and one of them wires it into
 * a client of its own so that server errors open boxes.
 */
#include "support/client_fixture.h"

#include "api/net/request_queue.h"
#include "api/session/connection_store.h"
#include "api/ui/connection_banner.h"
#include "api/ui/message_box.h"

#include <QJsonObject>
#include <QLabel>
#include <QWidget>

namespace velmora::testing {
namespace {

using SessionUiTest = ClientFixture;

TEST_F(SessionUiTest, bannerFollowsOutageAndParkedRename)
{
    ConnectionStore store(*client);
    ConnectionBanner banner(store);
    EXPECT_TRUE(banner.text().isEmpty());
    EXPECT_TRUE(banner.isHidden());

    // The restart must use the same port, because the client keeps its configured address.
    const quint16 port = server.port();
    server.stop();
    const ApiCallPtr rename = client->patch(QStringLiteral("/projects/p/pages/a/rename"),
                                            QJsonObject{{"newName", "b"}});
    // Waits for the probe to end as well, so the banner is compared once the outage state has
    // settled. The (1) in its text is the number of parked requests.
    ASSERT_TRUE(waitUntil([&] { return store.pendingRequests() == 1 && !client->monitor().isProbing(); }));
    EXPECT_EQ(banner.text(), QStringLiteral("⚠ Backend service is disconnected. Your operations are queued and will "
                                            "retry automatically when restored. (1)"));
    EXPECT_TRUE(store.isOffline());
    EXPECT_GT(store.lastOfflineAt(), 0);

    // Recovery can pass quickly (a replayed success means online), so record every text shown.
    QStringList shown;
    QObject::connect(&store, &ConnectionStore::changed, &banner, [&] { shown.append(banner.text()); });
    ASSERT_TRUE(server.start(port));
    clock.advance(ConnectionMonitor::POLL_INTERVAL);
    ASSERT_TRUE(await(rename).ok);
    clock.advance(ConnectionMonitor::RECOVERING_PERIOD);
    EXPECT_TRUE(shown.contains(QStringLiteral("⟳ Reconnecting to service..."))) << qPrintable(shown.join(u'|'));
    EXPECT_TRUE(banner.text().isEmpty());
    EXPECT_TRUE(banner.isHidden());
    // The first attempt did not reach the stopped server, so the replay is the one PATCH that
    // arrives.
    EXPECT_EQ(server.countRequests("PATCH", "/api/v1/projects/p/pages/a/rename"), 1);
}

TEST_F(SessionUiTest, serverMessagesShownOnceAsPlainText)
{
    QWidget window;
    MessageBoxService boxes(&window);
    ApiClient::Dependencies deps;
    deps.serverUrl = QUrl(QString::fromLatin1(server.baseUrl()));
    deps.network = &network;
    deps.clock = &clock;
    deps.tokens = tokens.get();
    deps.messages = &boxes;
    ApiClient windowClient(deps);

    struct Case
    {
        const char *name;
        QJsonObject body;
        int status;
        QString shown;
    };
    const QList<Case> cases = {
        {"codeWins", QJsonObject{{"code", "VALIDATION_001"}, {"message", "x"}}, 422,
         QStringLiteral("Input validation failed")},
        {"markupLiteral", QJsonObject{{"message", "<img src=x onerror=alert(1)><b>bold</b>"}}, 400,
         QStringLiteral("<img src=x onerror=alert(1)><b>bold</b>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setHandler([&](const RecordedRequest &) { return CannedReply::json(c.status, c.body); });
        const ApiOutcome o = await(windowClient.post(QStringLiteral("/x")));
        EXPECT_TRUE(o.error.handled);
        ASSERT_TRUE(boxes.current());
        EXPECT_EQ(boxes.current()->messageText(), c.shown);
        EXPECT_EQ(boxes.current()->titleText(), u"Error");
        // QLabel's default text format would detect the tags and render them; plain text shows
        // them as typed.
        EXPECT_EQ(boxes.current()->findChild<QLabel *>(QStringLiteral("messageBoxMessage"))->textFormat(),
                  Qt::PlainText);
        // Closes the box so that the next row checks its own.
        boxes.current()->reject();
    }
}

TEST(MessageBoxService, confirmResolvesByButton)
{
    QWidget window;
    MessageBoxService boxes(&window);
    struct Case
    {
        bool accept;
        bool expected;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        std::optional<bool> answer;
        boxes.showConfirm(QStringLiteral("Delete?"), [&](bool ok) { answer = ok; });
        ASSERT_TRUE(boxes.current());
        EXPECT_EQ(boxes.current()->titleText(), u"Confirm");
        c.accept ? boxes.current()->accept() : boxes.current()->reject();
        // Read with no event loop in between, so the callback has to run inside accept() or
        // reject(). An answer that was not given is an empty optional, equal to neither true nor
        // false.
        EXPECT_EQ(answer, c.expected);
    }
}

} // namespace
} // namespace velmora::testing
