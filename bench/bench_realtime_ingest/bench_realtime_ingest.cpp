// Ingest of "data:batch" into the real-time store at increasing offered rates,
// our client against the reference npm socket.io-client, both fed by the same
// reference server over loopback.
#include "core/base/qt_clock.h"
#include "core/base/virtual_clock.h"
#include "data/realtime/engine_client.h"
#include "data/realtime/socketio_connection.h"
#include "data/realtime/ws_store.h"
#include "tests/interop/node_peer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>

#include "run_benchmarks.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace velmora;
using namespace velmora::realtime;

namespace {

// Values per message, sent to the server by both clients so that their bursts have the same shape.
constexpr int BATCH_SIZE = 100;
// Length of a burst at the offered rate; together with the rate it fixes the number of batches.
constexpr double OFFERED_SECONDS = 1.0;

// User plus system time of this process, all threads included. The reference server is a separate
// process and is not counted. The benchmark takes the difference of two readings.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Passes everything through and notices the end of a burst.
class BurstWatcher final : public RealtimeChannel
{
public:
    // The flag belongs to the caller and must outlive the channel, which writes to it from event
    // handlers.
    BurstWatcher(std::unique_ptr<RealtimeChannel> inner, bool *done) : m_inner(std::move(inner)), m_done(done) {}
    void setHandlers(Handlers handlers) override
    {
        // The store's handler is copied before the field is overwritten, since the wrapper still
        // has to call it. The end marker sets the flag and is not passed on, so the store never
        // sees it; other events go through unchanged.
        auto onEvent = handlers.onEvent;
        handlers.onEvent = [this, onEvent](const QString &event, const QJsonValue &payload, const AckResponder &ack) {
            if (event == QLatin1String("burst:done"))
                *m_done = true;
            else
                onEvent(event, payload, ack);
        };
        m_inner->setHandlers(std::move(handlers));
    }
    void setAuthProvider(std::function<QJsonObject()> provider) override
    {
        m_inner->setAuthProvider(std::move(provider));
    }
    void setRawEventFilter(RawEventFilter filter) override { m_inner->setRawEventFilter(std::move(filter)); }
    void open() override { m_inner->open(); }
    void close() override { m_inner->close(); }
    bool isConnected() const override { return m_inner->isConnected(); }
    QString id() const override { return m_inner->id(); }
    bool emitEvent(const QString &event, const QJsonValue &payload) override
    {
        return m_inner->emitEvent(event, payload);
    }
    bool emitWithAck(const QString &event, const QJsonValue &payload, qint64 timeoutMs, AckCallback callback) override
    {
        return m_inner->emitWithAck(event, payload, timeoutMs, std::move(callback));
    }

private:
    std::unique_ptr<RealtimeChannel> m_inner;
    bool *m_done;
};

struct Peers
{
    interop::NodePeer server;
    bool ok = false;
    // The server is started only if the npm packages are there; otherwise ok stays false and the
    // benchmarks that need it skip themselves.
    Peers() { ok = interop::nodePackagesInstalled() && server.start(QStringLiteral("reference_server.js"), {}); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.port()); }
};

// One server for all runs, started at the first call, so its startup falls outside the measured
// bursts.
Peers &peers()
{
    static Peers instance;
    return instance;
}

// Hands the library the iteration's time, which needs UseManualTime() at registration. The
// counters are plain values, so each iteration overwrites the last one's. For 100,000 values in
// 1,000 batches over 1.25 s using 0.5 s of CPU: 80,000 values and 800 messages per second, and 500
// ms / 10 = 50 ms per 10,000 values.
void reportRow(benchmark::State &state, double values, double seconds, double cpuSeconds, double batches)
{
    state.SetIterationTime(seconds);
    state.counters["values_per_second"] = values / seconds;
    state.counters["messages_per_second"] = batches / seconds;
    state.counters["cpu_ms_per_10k_values"] = cpuSeconds * 1000.0 / (values / 10000.0);
}

// rate 0: as fast as the server can send.
void BM_Ingest(benchmark::State &state)
{
    if (!peers().ok) {
        state.SkipWithError("reference server unavailable (npm packages missing?)");
        return;
    }
    const int rate = int(state.range(0));
    // At 50,000 values per second this gives 50000 / 100 = 500 batches. Rate 0 has no rate to
    // derive a count from, so it takes that of 400,000, which is 4,000 batches. BM_IngestReference
    // uses the same formula to keep the rows comparable.
    const int batches = std::max(1, int((rate ? rate : 400000) * OFFERED_SECONDS) / BATCH_SIZE);
    QtClock clock;
    ClockFrameTicker frames(clock);
    QNetworkAccessManager network;
    bool done = false;
    WsStore::Dependencies deps;
    deps.clock = &clock;
    deps.frames = &frames;
    deps.serverUrl = [] { return peers().url(); };
    // WebSocket only, as the reference client is told below, so neither side spends time on
    // polling or an upgrade.
    auto realFactory = socketIoChannelFactory(clock, &network, {QStringLiteral("websocket")});
    // Captures locals by reference; they are declared before the store and so outlive it.
    deps.channelFactory = [&](const QUrl &url) { return std::make_unique<BurstWatcher>(realFactory(url), &done); };
    WsStore store(deps);
    store.connect(QStringLiteral("bench"));
    // Connecting is finished before the loop and stays out of the timing.
    if (!interop::waitFor([&] { return store.isConnected(); })) {
        state.SkipWithError("could not connect");
        return;
    }
    qint64 publications = 0;
    for (auto _ : state) {
        // Reset before the burst is requested, or the end of the previous one would finish the
        // wait at once.
        done = false;
        const quint64 flushesBefore = store.tagFlushVersion();
        const double cpuBefore = processCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        // The server builds the burst from these three numbers and reports its end with
        // "burst:done".
        store.safeEmit(QStringLiteral("burst"), QJsonObject{{QStringLiteral("count"), batches},
                                                            {QStringLiteral("size"), BATCH_SIZE},
                                                            {QStringLiteral("rate"), rate}});
        interop::waitFor([&] { return done; }, 120000);
        // The values of the last frame are in the store once it has published.
        interop::waitFor([&] { return store.pendingCount() == 0; }, 1000);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        // Publications of this burst alone; after the loop the counter shows the last iteration's
        // number.
        publications = qint64(store.tagFlushVersion() - flushesBefore);
        reportRow(state, double(batches) * BATCH_SIZE, seconds, processCpuSeconds() - cpuBefore, batches);
    }
    state.counters["publications"] = double(publications);
    state.counters["offered_values_per_second"] = rate;
}

// Runs the same bursts through a fresh Node process per iteration. Time, CPU and value count come
// from the client's own report, so starting the process is not charged to it.
void BM_IngestReference(benchmark::State &state)
{
    if (!peers().ok) {
        state.SkipWithError("reference server unavailable (npm packages missing?)");
        return;
    }
    const int rate = int(state.range(0));
    const int batches = std::max(1, int((rate ? rate : 400000) * OFFERED_SECONDS) / BATCH_SIZE);
    for (auto _ : state) {
        interop::NodePeer client;
        client.startRaw(QStringLiteral("reference_client.js"),
                        {QStringLiteral("--url=") + peers().url(), QStringLiteral("--scenario=ingest"),
                         QStringLiteral("--transports=websocket"), QStringLiteral("--count=%1").arg(batches),
                         QStringLiteral("--size=%1").arg(BATCH_SIZE), QStringLiteral("--rate=%1").arg(rate)});
        const QJsonObject result = client.readLine(120000);
        // A result without this key means the client failed or sent nothing usable within 120 s.
        if (!result.contains(QLatin1String("seconds"))) {
            state.SkipWithError("reference client failed");
            return;
        }
        reportRow(state, result.value(QLatin1String("values")).toDouble(),
                  result.value(QLatin1String("seconds")).toDouble(),
                  result.value(QLatin1String("cpuSeconds")).toDouble(), batches);
    }
    state.counters["offered_values_per_second"] = rate;
}

// A transport that hands over frames the benchmark supplies, as a WebSocket
// delivers them (text, one packet per frame).
class LoopbackTransport final : public EngineTransport
{
public:
    QString name() const override { return QStringLiteral("websocket"); }
    void open(const QUrl &) override {}
    void setSid(const QByteArray &) override {}
    void send(std::vector<QByteArray> packets) override
    {
        // "40" is an Engine.IO message (4) carrying a Socket.IO connect (0).
        for (const QByteArray &packet : packets) {
            if (packet.startsWith("40"))
                connectRequested = true;
        }
    }
    void pause(std::function<void()> onPaused) override { onPaused(); }
    void close() override {}
    // Decodes a frame as a received packet and passes it to the handlers straight away, so all the
    // work it causes runs inside the caller's timing.
    void deliver(const QString &frame)
    {
        auto packet = decodeEnginePacket(frame.toUtf8());
        m_handlers.onPacket(packet.takeValue());
    }
    bool connectRequested = false;
};

// A display frame happens only when tick() is called. It holds one callback at a time: a new
// request replaces the old one, which is why a constant id is enough.
class ManualFrames final : public FrameTicker
{
public:
    Clock::TimerId requestFrame(std::function<void()> callback) override
    {
        m_callback = std::move(callback);
        return 1;
    }
    void cancelFrame(Clock::TimerId) override { m_callback = nullptr; }
    void tick()
    {
        // Moved to a local first, so a frame requested from inside the callback is stored for the
        // next tick without replacing the function that is running.
        if (auto callback = std::move(m_callback))
            callback();
    }

private:
    std::function<void()> m_callback;
};

QString batchFrame(int size)
{
    QJsonArray items;
    for (int i = 0; i < size; ++i)
        items.append(QJsonObject{{QStringLiteral("tagId"), QStringLiteral("T%1").arg(i)},
                                 {QStringLiteral("value"), i * 0.5},
                                 {QStringLiteral("quality"), QStringLiteral("good")},
                                 {QStringLiteral("timestamp"), 1700000000000.0}});
    const QJsonArray args{QStringLiteral("data:batch"), QJsonObject{{QStringLiteral("data"), items}}};
    // "42" marks an Engine.IO message (4) with a Socket.IO event (2); the event name and payload
    // follow as a JSON array.
    return QStringLiteral("42") + QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact));
}

// Client-side cost alone: frame text -> Engine.IO -> Socket.IO -> store, one
// publication per simulated display frame (every 16 ms of a 100k values/s stream).
void BM_IngestDecode(benchmark::State &state)
{
    const int size = int(state.range(0));
    // 200,000 values per iteration whatever the batch size: 20,000 batches of 10, or 200 of 1,000.
    const int batches = 200000 / size;
    // 16 ms at 100,000 values per second is 1,600 values: 160 batches of 10, 16 of 100, or 1 of
    // 1,000.
    const int batchesPerFrame = std::max(1, 1600 / size);
    const QString frame = batchFrame(size);
    VirtualClock clock;
    ManualFrames frames;
    LoopbackTransport *transport = nullptr;
    WsStore::Dependencies deps;
    deps.clock = &clock;
    deps.frames = &frames;
    // Never contacted, since the transport's open() does nothing.
    deps.serverUrl = [] { return QStringLiteral("http://127.0.0.1:1"); };
    deps.channelFactory = [&](const QUrl &url) {
        SocketIoClient::Options options;
        options.engine.serverUrl = url;
        auto connection = std::make_unique<SocketIoConnection>(options, clock);
        connection->client().setTransportFactory([&](const QString &) {
            auto t = std::make_unique<LoopbackTransport>();
            // The raw pointer is kept before ownership passes to the client; the benchmark feeds
            // frames through it.
            transport = t.get();
            return t;
        });
        return connection;
    };
    WsStore store(deps);
    // The transport has to exist when this returns, because the next line already uses it.
    store.connect(QStringLiteral("bench"));
    // Plays the server's side of the handshake: first the Engine.IO open packet (0) with its
    // session settings, then the Socket.IO connect reply (40). The order matters, as a namespace
    // can only be joined on an open session. Nothing advances the virtual clock, so the ping times
    // given here never run out.
    transport->deliver(QStringLiteral(
        "0{\"sid\":\"s\",\"upgrades\":[],\"pingInterval\":25000,\"pingTimeout\":20000,\"maxPayload\":1000000}"));
    transport->deliver(QStringLiteral("40{\"sid\":\"x\"}"));
    if (!store.isConnected()) {
        state.SkipWithError("loopback connection failed");
        return;
    }
    qint64 values = 0;
    const quint64 flushesBefore = store.tagFlushVersion();
    for (auto _ : state) {
        for (int b = 0; b < batches; ++b) {
            transport->deliver(frame);
            if ((b + 1) % batchesPerFrame == 0)
                frames.tick();
        }
        // Publishes batches left over when their number is not a multiple of the batches per
        // frame; with no frame requested it does nothing.
        frames.tick();
        values += qint64(batches) * size;
    }
    // The total over all iterations, which the library divides by the measured time.
    state.counters["values_per_second"] = benchmark::Counter(double(values), benchmark::Counter::kIsRate);
    state.counters["publications_per_iteration"] = double(store.tagFlushVersion() - flushesBefore)
                                                   / double(state.iterations());
}

void BM_IngestDecodeReference(benchmark::State &state)
{
    const int size = int(state.range(0));
    const int batches = 200000 / size;
    for (auto _ : state) {
        interop::NodePeer node;
        node.startRaw(QStringLiteral("decode_bench.js"),
                      {QStringLiteral("--batches=%1").arg(batches), QStringLiteral("--size=%1").arg(size)});
        const QJsonObject result = node.readLine(120000);
        if (!result.contains(QLatin1String("cpuSeconds"))) {
            state.SkipWithError("node decode benchmark failed (npm packages missing?)");
            return;
        }
        const double cpu = result.value(QLatin1String("cpuSeconds")).toDouble();
        // The CPU time reported by the Node script stands as the iteration time, leaving out
        // process startup.
        state.SetIterationTime(cpu);
        state.counters["values_per_second"] = result.value(QLatin1String("values")).toDouble() / cpu;
    }
}

BENCHMARK(BM_IngestDecode)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IngestDecodeReference)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Shared by both ingest benchmarks, so each rate has a row for either client. Manual time is
// needed because reportRow() sets it.
void offeredRates(benchmark::internal::Benchmark *b)
{
    for (int rate : {50000, 100000, 200000, 400000, 0})
        b->Arg(rate);
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(BM_Ingest)->Apply(offeredRates);
BENCHMARK(BM_IngestReference)->Apply(offeredRates);

} // namespace

int main(int argc, char **argv)
{
    // No widgets here; QCoreApplication supplies the event loop that the sockets and timers need.
    return velmora::runBenchmarks<QCoreApplication>(argc, argv);
}
