// 200 editors reading and saving pages against one velmora-server on loopback.
// Flags (besides Google Benchmark's): --clients=N (200), --duration=SECONDS (60),
// --think-ms=N (1000: each client pauses this long after a save; 0 saturates the server).
#include "load_client.h"

#include "scada-server/core/scada_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace velmora::server;
using velmora::server::bench::LoadClient;

namespace {
// Defaults used when no flag is given. parseOwnFlags() overwrites them before any benchmark runs,
// and afterwards they are only read.
int g_clients = 200;
int g_durationSeconds = 60;
int g_thinkMs = 1000;

// The server runs on its own thread, as it would in its own process.
class ServerThread : public QThread
{
public:
    explicit ServerThread(ServerOptions options) : m_options(std::move(options)) {}
    quint16 port() const { return m_port; }

protected:
    // The server is created here, not in the constructor, so that it is built, run and destroyed
    // on this thread. m_port is set only after a successful start. On failure run() returns with
    // the port still 0, and the waiting thread sees that the thread has ended.
    void run() override
    {
        ScadaServer server(m_options);
        if (!server.start())
            return;
        m_port = server.port();
        exec();
    }

private:
    ServerOptions m_options;
    // Written by the server thread and polled by the benchmark thread, hence atomic. 0 means not
    // listening yet.
    std::atomic<quint16> m_port{0};
};

// Builds the page body once, with @NAME@ and @REV@ left to fill in for each save. Label i sits at
// x = 10i, y = 5i, so label 3 is at 30, 15.
QByteArray pageTemplate()
{
    QJsonArray graphics;
    for (int i = 0; i < 60; ++i) {
        graphics.append(
            QJsonObject{{QStringLiteral("id"), QStringLiteral("g-%1").arg(i)},
                        {QStringLiteral("type"), QStringLiteral("label")},
                        {QStringLiteral("version"), QStringLiteral("0.1.0")},
                        {QStringLiteral("config"),
                         QJsonObject{{QStringLiteral("geometry"), QJsonObject{{QStringLiteral("x"), i * 10},
                                                                              {QStringLiteral("y"), i * 5},
                                                                              {QStringLiteral("width"), 100},
                                                                              {QStringLiteral("height"), 30}}},
                                     {QStringLiteral("customProps"),
                                      QJsonObject{{QStringLiteral("text"), QStringLiteral("Tag value %1").arg(i)}}}}}});
    }
    QByteArray page = QJsonDocument(QJsonObject{{QStringLiteral("name"), QStringLiteral("@NAME@")},
                                                {QStringLiteral("revision"), QStringLiteral("@REV@")},
                                                {QStringLiteral("width"), 1920},
                                                {QStringLiteral("height"), 1080},
                                                {QStringLiteral("graphics"), graphics}})
                          .toJson(QJsonDocument::Compact);
    // The revision must reach the server as a number, but QJsonDocument can only write the
    // placeholder as a quoted string. Dropping the quotes turns "revision":"@REV@" into
    // "revision":@REV@, which becomes valid JSON once a number such as 0 replaces the marker.
    return page.replace("\"@REV@\"", "@REV@");
}

// One blocking request on its own connection, for setup and the final check.
QByteArray request(quint16 port, const QByteArray &raw)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.waitForConnected(5000);
    socket.write(raw);
    QByteArray received;
    // Reads until the peer closes the connection or 30 seconds pass without data. The raw request
    // must therefore ask for Connection: close, or every call would sit out the full timeout.
    while (socket.waitForReadyRead(30000))
        received += socket.readAll();
    // Only the body is returned; the status line goes with the headers, so callers judge the
    // result by the JSON they get.
    return received.mid(received.indexOf("\r\n\r\n") + 4);
}

QByteArray post(quint16 port, const QByteArray &path, const QByteArray &token, const QByteArray &body)
{
    return request(port, "POST " + path + " HTTP/1.1\r\nHost: b\r\nConnection: close\r\nAuthorization: Bearer " + token
                             + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
}

// Starts a server on an empty data directory, logs in, creates one project and one page per
// client, runs the clients for the set time, then reads each page back to compare its revision
// with the last one acknowledged.
void BM_ServerLoad(benchmark::State &state)
{
    // Declared before the server thread so that the directory is removed last, after the server
    // has let go of its files.
    QTemporaryDir dir;
    ServerOptions options;
    options.dataDir = dir.path();
    // Port 0 lets the system pick a free port; the real one is read back through server.port().
    options.listenPort = 0;
    // Must match the password in the log-in body below.
    options.adminPassword = QStringLiteral("bench-password");
    ServerThread server(options);
    server.start();
    // Waits for either outcome of run(): a port, or a thread that ended without one.
    while (server.port() == 0 && server.isRunning())
        QThread::msleep(10);
    const quint16 port = server.port();
    if (port == 0) {
        state.SkipWithError("server did not start");
        return;
    }
    const QJsonObject login = QJsonDocument::fromJson(post(port, "/api/v1/auth/login", {},
                                                           R"({"username":"admin","password":"bench-password"})"))
                                  .object();
    const QByteArray token =
        login.value(QStringLiteral("data")).toObject().value(QStringLiteral("accessToken")).toString().toLatin1();
    post(port, "/api/v1/projects", token, R"({"projectId":"bench","name":"Bench"})");
    const QByteArray templ = pageTemplate();
    // Seeds all pages in a single save, with a comma before each page but the first. They start at
    // revision 0, the value from which a LoadClient counts, so a client that never completes a
    // save still matches its page.
    QByteArray seedPages = "{\"pages\":[";
    for (int i = 0; i < g_clients; ++i) {
        QByteArray page = templ;
        const QByteArray name = "load-" + QByteArray::number(i);
        seedPages += QByteArray(i ? "," : "") + page.replace("@NAME@", name).replace("@REV@", "0");
    }
    post(port, "/api/v1/projects/bench/pages/save", token, seedPages + "]}");

    for (auto _ : state) {
        std::vector<std::unique_ptr<LoadClient>> clients;
        for (int i = 0; i < g_clients; ++i)
            clients.push_back(
                std::make_unique<LoadClient>(port, token, "load-" + QByteArray::number(i), templ, g_thinkMs, nullptr));
        QEventLoop loop;
        // Counts down as clients finish. A socket error also emits finished(), so a client that
        // loses its connection does not leave the loop waiting for it.
        int running = g_clients;
        for (auto &client : clients) {
            QObject::connect(client.get(), &LoadClient::finished, &loop, [&] {
                if (--running == 0)
                    loop.quit();
            });
            client->start();
        }
        // stop() only sets a flag. A client sees it when it is about to send again, so requests in
        // flight are still answered and measured, and the run lasts longer than the set duration
        // by up to one think pause or reply.
        QTimer::singleShot(g_durationSeconds * 1000, &loop, [&] {
            for (auto &client : clients)
                client->stop();
        });
        QElapsedTimer wall;
        wall.start();
        loop.exec();
        state.SetIterationTime(wall.nsecsElapsed() / 1e9);

        std::vector<qint64> all;
        int failures = 0;
        int lost = 0;
        for (int i = 0; i < g_clients; ++i) {
            all.insert(all.end(), clients[i]->latenciesUs.begin(), clients[i]->latenciesUs.end());
            failures += clients[i]->failures();
            const QJsonObject stored =
                QJsonDocument::fromJson(request(port, "GET /api/v1/projects/bench/pages/load-" + QByteArray::number(i)
                                                          + " HTTP/1.1\r\nHost: b\r\n"
                                                            "Connection: close\r\nAuthorization: Bearer "
                                                          + token + "\r\n\r\n"))
                    .object();
            // A missing page or unreadable reply gives -1, which can never equal an acknowledged
            // revision, as those start at 0 and only grow. It is thus counted as lost.
            const int revision = stored.value(QStringLiteral("data"))
                                     .toObject()
                                     .value(QStringLiteral("data"))
                                     .toObject()
                                     .value(QStringLiteral("revision"))
                                     .toInt(-1);
            if (revision != clients[i]->acknowledgedRevision())
                ++lost;
        }
        std::sort(all.begin(), all.end());
        // Picks a value from the sorted list and converts microseconds to milliseconds. With 1000
        // samples, p = 0.50 takes index 500; a value of 12500 there gives 12.5. The empty check
        // must come first because size() - 1 would wrap around, and min() keeps p = 1 inside the
        // list.
        auto percentile = [&](double p) {
            return all.empty() ? 0.0 : double(all[std::min(all.size() - 1, size_t(p * all.size()))]) / 1000.0;
        };
        state.counters["clients"] = g_clients;
        state.counters["think_ms"] = g_thinkMs;
        state.counters["requests"] = double(all.size());
        // kIsRate divides by the iteration time, which is the wall time set above because the
        // benchmark uses manual time.
        state.counters["requests_per_s"] = benchmark::Counter(double(all.size()), benchmark::Counter::kIsRate);
        state.counters["p50_ms"] = percentile(0.50);
        state.counters["p99_ms"] = percentile(0.99);
        state.counters["max_ms"] = all.empty() ? 0.0 : double(all.back()) / 1000.0;
        state.counters["failed_requests"] = failures;
        state.counters["lost_writes"] = lost;
    }
    // quit() ends exec() in run(), and wait() blocks until the server has been destroyed on its
    // own thread.
    server.quit();
    server.wait();
}

// Takes this program's flags out of argv by moving the others forward. With "--clients=50
// --benchmark_filter=x", argc drops from 3 to 2 and the filter becomes argv[1]. atoi() yields 0
// for text that is no number, which the lower bounds turn into 1 client, 1 second or no pause.
void parseOwnFlags(int &argc, char **argv)
{
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        // The number is both the length of the flag name and the offset of its value, so it must
        // change with the name.
        if (std::strncmp(argv[i], "--clients=", 10) == 0)
            g_clients = std::max(1, std::atoi(argv[i] + 10));
        else if (std::strncmp(argv[i], "--think-ms=", 11) == 0)
            g_thinkMs = std::max(0, std::atoi(argv[i] + 11));
        else if (std::strncmp(argv[i], "--duration=", 11) == 0)
            g_durationSeconds = std::max(1, std::atoi(argv[i] + 11));
        else
            argv[out++] = argv[i];
    }
    argc = out;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    parseOwnFlags(argc, argv);
    // One iteration only: a second would start new clients counting from revision 0 against pages
    // already saved at higher revisions. The time is set by hand so that seeding and the final
    // check stay out of it.
    benchmark::RegisterBenchmark("BM_ServerLoad", BM_ServerLoad)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
