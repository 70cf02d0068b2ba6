/*
 * Sends uploads to a running server over local sockets and watches the uploads.tmp folder in its
 * data directory, where large bodies are written and later removed. The fixture lowers the size
 * above which a body goes to disk, starts the server and creates project p1 with a page, so the
 * tests can post at once. Requests that must stay half sent or unanswered go through
 * PendingRequest while spinUntil waits for a condition. The plain call and send helpers serve
 * where just the final answer matters.
 */
#include "server_fixture.h"

#include "scada-server/core/pages/page_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>

namespace velmora::server::testing {
namespace {

// A request sent in the background: the test keeps the event loop (and so the server) running.
struct PendingRequest
{
    QTcpSocket socket;
    QByteArray received;

    void start(quint16 port, const QByteArray &bytes)
    {
        // The socket is also the context object, so the connection, whose lambda holds a pointer
        // to this struct, ends together with the socket.
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, port);
        // The connection is usually not up yet here; QTcpSocket keeps the bytes in its buffer and
        // sends them once the event loop has connected it.
        socket.write(bytes);
    }
    // The blank line ends the headers, so the status can be read from here on, while the body may
    // still be on its way.
    bool answered() const { return received.contains("\r\n\r\n"); }
    // For "HTTP/1.1 400 Bad Request" the second word gives 400. Before anything has arrived the
    // result is 0.
    int status() const { return received.split(' ').value(1).toInt(); }
};

class UploadTest : public ServerFixture
{
protected:
    static constexpr qint64 SPOOL_ABOVE = 4096;

    void SetUp() override
    {
        ServerFixture::SetUp();
        // The limit has to be in the options before the server starts from them.
        m_options.limits.http.spoolAboveBytes = SPOOL_ABOVE;
        startServer();
        m_token = adminToken();
        // A fatal failure in SetUp keeps the test body from running, so no test works on a missing
        // project or page.
        ASSERT_EQ(call("POST", "/api/v1/projects", m_token, R"({"projectId":"p1","name":"Plant"})").status, 200);
        ASSERT_EQ(call("POST", "/api/v1/projects/p1/pages/save", m_token, R"({"pages":[{"name":"Main"}]})").status,
                  200);
    }
    QFileInfoList spooled() const
    {
        // The folder is listed afresh on each call. A folder that does not exist gives an empty
        // list, just like one with no files, and hidden files are counted too.
        return QDir(m_options.dataDir + QStringLiteral("/uploads.tmp")).entryInfoList(QDir::Files | QDir::Hidden);
    }
    QString m_token;
};

// Bytes that show any reordering or loss, behind a PNG signature so the server takes them as a picture.
QByteArray largePicture(int size)
{
    QByteArray bytes = tinyPng();
    // Each added byte follows from its offset: offset 100 gives 3100 % 251 = 88 and offset 101
    // gives 119. The pattern repeats after 251 bytes, so a block of 4096 bytes that is lost or
    // moved shows up in a comparison.
    while (bytes.size() < size)
        bytes.append(char(bytes.size() * 31 % 251));
    return bytes;
}

TEST_F(UploadTest, ALargeUploadGoesThroughADiskFileThatIsRemovedAfterTheRequest)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        int status;
    };
    // The order matters: the good picture is stored first, and the last check of the test shows
    // that the refused upload did not replace it. The second body has the same size and file name
    // but no PNG signature.
    const Case cases[] = {
        {"a picture arrives intact", largePicture(300 * 1024), 200},
        {"a refused upload leaves nothing either", QByteArray(300 * 1024, 'x'), 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Multipart form;
        form.file("file", "bg.png", c.file);
        const QByteArray request = encode(
            {"POST", "/api/v1/projects/p1/pages/Main/background", form.finish(), m_token, form.contentType()});
        // Half the request is about 150 KB, far above the limit of 4096 bytes, so the disk file
        // has to appear before the rest is sent.
        const qsizetype half = request.size() / 2;

        PendingRequest upload;
        upload.start(port(), request.left(half));
        // While it arrives the body is on disk, not in memory.
        ASSERT_TRUE(spinUntil([&] { return spooled().size() == 1 && spooled().first().size() > 0; }));
        upload.socket.write(request.mid(half));
        ASSERT_TRUE(spinUntil([&] { return upload.answered(); }));
        EXPECT_EQ(upload.status(), c.status) << upload.received.toStdString();
        // The answer may reach the client before the file is deleted, so the check waits instead
        // of looking once.
        EXPECT_TRUE(spinUntil([&] { return spooled().isEmpty(); }));
    }
    EXPECT_EQ(call("GET", "/api/v1/projects/p1/pages/Main/bg.png", m_token).body, cases[0].file);
}

TEST_F(UploadTest, AnUploadCutOffHalfWayLeavesNoFile)
{
    Multipart form;
    form.file("file", "bg.png", largePicture(300 * 1024));
    const QByteArray request = encode(
        {"POST", "/api/v1/projects/p1/pages/Main/background", form.finish(), m_token, form.contentType()});
    auto upload = std::make_unique<PendingRequest>();
    upload->start(port(), request.left(request.size() / 2));
    ASSERT_TRUE(spinUntil([&] { return spooled().size() == 1 && spooled().first().size() > 0; }));
    // Unlike a normal close, abort drops the connection at once without sending what is still
    // buffered.
    upload->socket.abort();
    upload.reset();
    EXPECT_TRUE(spinUntil([&] { return spooled().isEmpty(); }));
    // The page exists but has no background, because the upload never became complete.
    EXPECT_EQ(call("GET", "/api/v1/projects/p1/pages/Main/bg.png", m_token).status, 404);
}

TEST_F(UploadTest, AnUploadTheDiskCannotTakeIsRefusedClearly)
{
    // A file where the upload folder belongs: no upload file can be made.
    QFile blocker(m_options.dataDir + QStringLiteral("/uploads.tmp"));
    // Opening for writing creates the file, empty, under the folder's name.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Multipart form;
    form.file("file", "bg.png", largePicture(300 * 1024));
    const HttpResult refused = send(port(), {"POST", "/api/v1/projects/p1/pages/Main/background", form.finish(),
                                             m_token, form.contentType()});
    // 507 is the HTTP status for insufficient storage.
    EXPECT_EQ(refused.status, 507);
    EXPECT_EQ(refused.json().value(QStringLiteral("message")).toString(),
              QStringLiteral("The server cannot store the upload"));
    // Small bodies stay in memory and still work.
    Multipart small;
    small.file("file", "bg.png", tinyPng());
    EXPECT_EQ(send(port(),
                   {"POST", "/api/v1/projects/p1/pages/Main/background", small.finish(), m_token, small.contentType()})
                  .status,
              200);
}

TEST_F(UploadTest, OtherClientsAreAnsweredWhileAnImportWaitsOrWorks)
{
    QList<PageBundle> bundles;
    for (int i = 0; i < 300; ++i)
        bundles.append({QString(),
                        QStringLiteral("Imported %1").arg(i),
                        QJsonObject{{QStringLiteral("graphics"), QJsonArray()}},
                        {},
                        {},
                        {}});
    Multipart form;
    form.file("file", "pages.zip", PageArchive::write(bundles));
    const QByteArray body = form.finish();
    // A smaller body would stay in memory, and the wait for its disk file below could not succeed.
    ASSERT_GT(body.size(), SPOOL_ABOVE);

    // Another writer holds the database: the import has to wait for it.
    QSqlDatabase blocker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("blocker"));
    blocker.setDatabaseName(m_options.dataDir + QStringLiteral("/velmora.db"));
    ASSERT_TRUE(blocker.open());
    QSqlQuery lock(blocker);
    // BEGIN IMMEDIATE takes SQLite's write lock right away; a plain BEGIN would take it no earlier
    // than the first write.
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));

    PendingRequest import;
    import.start(port(), encode({"POST", "/api/v1/projects/p1/pages/import", body, m_token, form.contentType()}));
    // The whole body on disk means the request has been handed to its handler.
    ASSERT_TRUE(spinUntil([&] { return !spooled().isEmpty() && spooled().first().size() == body.size(); }));
    // This has to be answered while the lock is still held. An import that blocked the server's
    // event loop would hold up this reply as well.
    const HttpResult health = call("GET", "/api/v1/system/health");
    EXPECT_EQ(health.status, 200);
    EXPECT_FALSE(import.answered()) << "the import is still waiting for the database";

    // Gives the write lock back without having changed anything, which lets the import go on.
    ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
    ASSERT_TRUE(spinUntil([&] { return import.answered(); }));
    EXPECT_EQ(import.status(), 200) << import.received.toStdString();
    // Number 299 is the last bundle of the archive, so finding it shows that the import got to the
    // end of the list.
    EXPECT_EQ(call("GET", "/api/v1/projects/p1/pages/Imported%20299", m_token).status, 200);
    EXPECT_TRUE(spinUntil([&] { return spooled().isEmpty(); }));
    // Qt wants no query or database object to use a connection when it is removed, so both are
    // replaced by empty ones first.
    lock = QSqlQuery();
    blocker.close();
    blocker = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("blocker"));
}

} // namespace
} // namespace velmora::server::testing
