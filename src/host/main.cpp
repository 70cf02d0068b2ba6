/*
 * Runs the client from the command line to the event loop. It parses the options, then either
 * prints the graphic types or builds the host, starts it and enters exec(). The exit code is 2 for
 * a bad command line, 1 when the start fails, 0 after a listing, and otherwise what the loop
 * returns.
 */
#include "host/application_host.h"
#include "packages/plugins/builtin_plugins.h"

#include <QApplication>
#include <QJsonDocument>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Set before parsing, because --version prints the application name and version and exits from
    // inside parse().
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationName(QStringLiteral("velmora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora Desktop Editor"));
    QApplication::setApplicationVersion(QStringLiteral("0.1.0"));

    const velmora::Result<velmora::LaunchOptions> options = velmora::LaunchOptions::parse(QApplication::arguments());
    if (!options.ok()) {
        std::fprintf(stderr, "velmora: %s\n", qPrintable(options.error()));
        return 2;
    }

    // The listing needs only the registered plugins, so this branch returns before a host exists.
    if (options.value().listGraphicTypes) {
        velmora::PluginRegistrar registrar;
        velmora::registerBuiltinPlugins(registrar);
        const QByteArray listing = QJsonDocument(velmora::graphicTypeListing(velmora::GraphicFactory::instance()))
                                       .toJson(QJsonDocument::Indented);
        std::fwrite(listing.constData(), 1, size_t(listing.size()), stdout);
        return 0;
    }

    // Declared after app, so it is destroyed first, while the application object still exists.
    velmora::ApplicationHost host(options.value());
    // Queued: a result reported before exec() starts must still end the loop.
    QObject::connect(
        &host, &velmora::ApplicationHost::finished, &app, [](int code) { QApplication::exit(code); },
        Qt::QueuedConnection);
    const velmora::Status started = host.start();
    if (!started.ok()) {
        std::fprintf(stderr, "velmora: %s\n", qPrintable(started.error()));
        return 1;
    }
    return app.exec();
}
