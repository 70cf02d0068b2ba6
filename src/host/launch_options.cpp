/*
 * Turns the command line into a LaunchOptions value or an error text. parse() reads all options
 * first, then checks size, language, route and leftover arguments in that order, and the first
 * failed check decides the message. Help and version requests end the process inside parse() and
 * never reach the caller. An empty server address, language or route passes as not given.
 */
#include "host/launch_options.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace velmora {

namespace {
constexpr int MAX_SIDE = 16384;
}

Result<QSize> parseWindowSize(const QString &text)
{
    // Five digits at most keep toInt() far from overflow, so the range check sees the true number.
    // "1280x800" gives 1280 and 800; "20000x600" matches here but fails below, as 20000 exceeds
    // 16384, and so does "0x600".
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return Result<QSize>::failure(QStringLiteral("--size expects WIDTHxHEIGHT, for example 1280x800"));
    const QSize size(m.captured(1).toInt(), m.captured(2).toInt());
    if (size.width() < 1 || size.height() < 1 || size.width() > MAX_SIDE || size.height() > MAX_SIDE)
        return Result<QSize>::failure(QStringLiteral("--size is out of range: %1").arg(text));
    return size;
}

QString LaunchOptions::effectiveServerUrl(const ServerConfigLocator &locator) const
{
    // The locator is asked only when --server left the address empty.
    return serverUrl.isEmpty() ? locator.getServerConfig().serverUrl : serverUrl;
}

Result<LaunchOptions> LaunchOptions::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Velmora: page editor, runtime preview and administration console"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("SCADA server address (overrides config.json)."),
                                    QStringLiteral("URL"));
    const QCommandLineOption route(QStringLiteral("route"), QStringLiteral("Route the main window opens."),
                                   QStringLiteral("PATH"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Write a PNG of the window once it has settled, then exit."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Window size for the screenshot."),
                                  QStringLiteral("WxH"));
    const QCommandLineOption theme(QStringLiteral("theme"), QStringLiteral("Colour theme."), QStringLiteral("NAME"));
    const QCommandLineOption lang(QStringLiteral("lang"), QStringLiteral("Language: zh-CN or en-US."),
                                  QStringLiteral("LANG"));
    const QCommandLineOption listTypes(QStringLiteral("list-graphic-types"),
                                       QStringLiteral("Print the registered graphic types as JSON, then exit."));
    parser.addOptions({server, route, screenshot, size, theme, lang, listTypes});
    // parse() hands a bad option back through errorText(), where process() would print it and
    // exit, so main() can choose the exit code.
    if (!parser.parse(arguments))
        return Result<LaunchOptions>::failure(parser.errorText());
    // showHelp() and showVersion() print and exit. They come before the value checks, so --help
    // works even beside a malformed --size.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    LaunchOptions options;
    options.serverUrl = parser.value(server);
    options.route = parser.value(route);
    options.screenshotFile = parser.value(screenshot);
    options.theme = parser.value(theme);
    options.language = parser.value(lang);
    options.listGraphicTypes = parser.isSet(listTypes);
    // Without --size the field stays a default QSize, which is invalid (-1 x -1); a given one must
    // parse.
    if (parser.isSet(size)) {
        const Result<QSize> parsed = parseWindowSize(parser.value(size));
        if (!parsed.ok())
            return Result<LaunchOptions>::failure(parsed.error());
        options.size = parsed.value();
    }
    if (!options.language.isEmpty() && options.language != QLatin1String("zh-CN")
        && options.language != QLatin1String("en-US"))
        return Result<LaunchOptions>::failure(QStringLiteral("--lang expects zh-CN or en-US"));
    // An empty route skips this check; "/editor/7?x=1" passes and "editor/7" is refused.
    if (!options.route.isEmpty() && !options.route.startsWith(QLatin1Char('/')))
        return Result<LaunchOptions>::failure(QStringLiteral("--route expects a path that begins with /"));
    // No free arguments are accepted, so a stray word, such as a path without its --route, is an
    // error instead of being ignored.
    if (!parser.positionalArguments().isEmpty())
        return Result<LaunchOptions>::failure(QStringLiteral("unexpected argument: ")
                                              + parser.positionalArguments().first());
    return options;
}

} // namespace velmora
