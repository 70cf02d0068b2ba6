#pragma once

#include "core/base/result.h"
#include "api/endpoint/server_config.h"

#include <QSize>
#include <QString>
#include <QStringList>

namespace velmora {

// The command line of `velmora`.
struct LaunchOptions
{
    QString serverUrl;      // --server: overrides config.json
    QString route;          // --route: the main window's first route
    QString screenshotFile; // --screenshot: write a PNG and exit
    QSize size;             // --size WxH (screenshot mode)
    QString theme;          // --theme NAME
    QString language;       // --lang zh-CN|en-US
    bool listGraphicTypes = false; // --list-graphic-types: print the registered types as JSON and exit

    bool screenshotMode() const { return !screenshotFile.isEmpty(); }
    // --server when given, else what config.json says (else the default address).
    QString effectiveServerUrl(const ServerConfigLocator &locator) const;

    static Result<LaunchOptions> parse(const QStringList &arguments);
};

// "1280x800" -> 1280 x 800; nothing for a malformed or absurd size.
Result<QSize> parseWindowSize(const QString &text);

} // namespace velmora
