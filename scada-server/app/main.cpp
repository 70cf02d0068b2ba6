/*
 * Turns the command line and environment into ServerOptions, starts the HTTP server, then attaches
 * the live channel, the device simulation and the data source routes to it before entering the
 * event loop. Bad arguments end the program with exit code 2, a failed start with 1. The parts are
 * locals of main() that refer to one another, so their order of declaration is also their order of
 * dependency.
 */
#include "core/base/qt_clock.h"
#include "scada-server/core/devices/device_store.h"
#include "scada-server/core/scada_server.h"
#include "scada-server/core/seed/demo_seeder.h"
#include "scada-server/datasources/data_source_routes.h"
#include "scada-server/datasources/db_connection_service.h"
#include "scada-server/realtime/realtime_module.h"
#include "scada-server/realtime/store_simulation.h"
#include "scada-server/realtime/tag_value_routes.h"
#include "scada-server/realtime/ws_admin_routes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>

using velmora::server::ScadaServer;
using velmora::server::ServerOptions;

namespace {
// Splits at the last colon, so a host may contain colons itself: "[::1]:4000" gives host "[::1]"
// and port 4000. A missing colon, an empty host as in ":4000", and a port that is no number or
// above 65535 are refused, and options is then left untouched.
bool parseListen(const QString &value, ServerOptions &options)
{
    const int colon = value.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const uint port = value.mid(colon + 1).toUInt(&ok);
    if (colon <= 0 || !ok || port > 65535)
        return false;
    options.listenHost = value.left(colon);
    options.listenPort = quint16(port);
    return true;
}

// Accepts 1, true and yes in any letter case. An unset variable and any other text, "on" included,
// count as false.
bool envFlag(const char *name)
{
    const QString value = qEnvironmentVariable(name).toLower();
    return value == QLatin1String("1") || value == QLatin1String("true") || value == QLatin1String("yes");
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The name must be set before the options are built, because the default data directory from
    // QStandardPaths contains it.
    QCoreApplication::setApplicationName(QStringLiteral("velmora-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Velmora stand-in SCADA server"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address to listen on."),
                                    QStringLiteral("HOST:PORT"), QStringLiteral("127.0.0.1:4000"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Data directory."), QStringLiteral("DIR"),
                                  QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Load the demo data set on first start."));
    const QCommandLineOption plugins(QStringLiteral("plugins"), QStringLiteral("Graphic plug-in directory."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption limit(QStringLiteral("limit"),
                                   QStringLiteral("Sets one limit, e.g. http.max-connections=2048 (repeatable)."),
                                   QStringLiteral("NAME=VALUE"));
    const QCommandLineOption showLimits(QStringLiteral("show-limits"),
                                        QStringLiteral("Prints every limit with its value and exits."));
    const QCommandLineOption benchFields(
        QStringLiteral("bench-fields"),
        QStringLiteral("With --demo: a page \"Bench\" of N labels, each following its own simulated tag."),
        QStringLiteral("N"));
    parser.addOptions({listen, data, demo, plugins, limit, showLimits, benchFields});
    // Handles --help, --version and unknown options itself and exits the program in those cases.
    parser.process(app);

    ServerOptions options;
    if (!parseListen(parser.value(listen), options)) {
        std::fprintf(stderr, "velmora-server: --listen expects HOST:PORT\n");
        return 2;
    }
    for (const QString &assignment : parser.values(limit)) {
        if (velmora::Status set = options.limits.set(assignment); !set) {
            std::fprintf(stderr, "velmora-server: %s\n", qPrintable(set.error()));
            return 2;
        }
    }
    // Comes after the --limit loop so that the printed values include the overrides, and before
    // the server is created, so that asking for the list starts nothing.
    if (parser.isSet(showLimits)) {
        for (const QString &line : options.limits.describe())
            std::printf("%s\n", qPrintable(line));
        return 0;
    }
    options.dataDir = QDir(parser.value(data)).absolutePath();
    options.demo = parser.isSet(demo);
    // Relies on options.demo having been set just above, since the option is refused without
    // --demo. 0, 100001 and text that is no number are refused as well.
    if (parser.isSet(benchFields)) {
        bool ok = false;
        options.benchFields = parser.value(benchFields).toInt(&ok);
        if (!ok || options.benchFields < 1 || options.benchFields > 100000 || !options.demo) {
            std::fprintf(stderr, "velmora-server: --bench-fields expects 1..100000 and --demo\n");
            return 2;
        }
    }
    options.pluginDir = parser.value(plugins);
    options.adminPassword = qEnvironmentVariable("VELMORA_ADMIN_PASSWORD");
    options.registrationEnabled = envFlag("VELMORA_ALLOW_REGISTRATION");
    options.wechatMockEnabled = envFlag("VELMORA_WECHAT_MOCK");
    options.wechatMockUser = qEnvironmentVariable("VELMORA_WECHAT_MOCK_USER");

    ScadaServer server(options);
    QString generatedPassword;
    // generatedPassword stays empty unless start() fills it in, which is what the check below
    // relies on.
    if (velmora::Status started = server.start(&generatedPassword); !started) {
        std::fprintf(stderr, "velmora-server: %s\n", qPrintable(started.error()));
        return 1;
    }
    if (!generatedPassword.isEmpty()) {
        // Shown once, on the console only; it is not stored anywhere in clear text.
        std::printf("Created administrator \"admin\" with password: %s\n"
                    "Change it after the first log-in. It will not be shown again.\n",
                    qPrintable(generatedPassword));
        // Output to a pipe or file is buffered in blocks, so without the flush the password could
        // stay unseen while the event loop runs.
        std::fflush(stdout);
    }
    // The live channel under /socket.io and the device/tag reads beside it.
    velmora::QtClock clock;
    // Only the limits that concern the live channel are copied over; other fields keep the
    // defaults of their types.
    velmora::server::realtime::RealtimeModule::Options liveOptions;
    liveOptions.connectTimeoutMs = options.limits.live.connectTimeoutMs;
    liveOptions.engine.maxBufferedBytes = options.limits.live.maxBufferedBytes;
    liveOptions.service.maxTagsPerClient = options.limits.live.maxTagsPerClient;
    liveOptions.service.maxDevicesPerClient = options.limits.live.maxDevicesPerClient;
    // Uses the server's HTTP server and access verifier, and the clock, all declared earlier and
    // so destroyed later than this object.
    velmora::server::realtime::RealtimeModule live(server.httpServer(), server.accessVerifier(), clock, liveOptions);
    // The simulation runs the devices of the store and follows every change to them.
    velmora::server::realtime::StoreSimulation simulation(server.deviceStore(), live.service().simulator());
    // Demo data is optional: if the alarm rules fail to load, a warning is logged and the server
    // carries on.
    if (options.demo) {
        if (velmora::Status loaded = live.service().loadConfig(velmora::server::realtime::TagSimulator::demoAlarmRules());
            !loaded)
            qWarning().noquote() << "[server] demo alarm rules not loaded:" << loaded.error();
        // Gives one tag id for each index from 0 to benchFields - 1. With a count of 0 the list
        // stays empty and no fixed device is set. This happens before simulation.start(), so the
        // device is in place when the simulation begins.
        QStringList benchTags;
        for (int i = 0; i < options.benchFields; ++i)
            benchTags.append(velmora::server::DemoSeeder::benchTagId(i));
        if (!benchTags.isEmpty())
            simulation.setFixedDevices(
                {velmora::server::realtime::TagSimulator::benchDevice(QStringLiteral("demo"), benchTags)});
    }
    simulation.start();
    live.service().start();
    velmora::server::realtime::registerWsAdminRoutes(server.router(), live.service());
    velmora::server::realtime::registerTagValueRoutes(server.router(), live.service());
    // Shares the data directory with the server. As with the alarm rules, a failure to seed the
    // demo database only logs a warning.
    velmora::server::datasources::DbConnectionService databases(options.dataDir);
    if (options.demo) {
        if (velmora::Status seeded = databases.seedDemo(QStringLiteral("demo")); !seeded)
            qWarning().noquote() << "[server] demo database not loaded:" << seeded.error();
    }
    // The lambda holds a reference to clock, which is valid because clock lives in main() until
    // the event loop has ended.
    velmora::server::datasources::registerDataSourceRoutes(server.router(), databases,
                                                           [&clock] { return clock.nowMs(); });

    // Prints the port the server reports, not the one requested, so that --listen with port 0
    // shows the port in use.
    qInfo().noquote() << "[server] listening on"
                      << options.listenHost + QLatin1Char(':') + QString::number(server.port()) << "data in"
                      << options.dataDir;
    return app.exec();
}
