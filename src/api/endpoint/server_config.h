#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

inline constexpr char DEFAULT_SERVER_URL[] = "http://localhost:4000";

struct ServerConfig
{
    QString serverUrl;

    QByteArray toJson() const;
    bool operator==(const ServerConfig &) const = default;
};

// Strict reading of one config.json text: a JSON object holding "serverUrl"
// exactly once, as a string (other members ignored). Anything else - malformed
// JSON, trailing garbage, a repeated or non-string "serverUrl", text that is
// not UTF-8 - gives nothing, so the caller moves on to the next file.
std::optional<ServerConfig> parseServerConfig(const QByteArray &text);

// Finds and reads config.json beside the executable, then under "_up_".
// Reads the files on every call: an edited file takes effect without restart.
class ServerConfigLocator
{
public:
    // An empty folder means "the current directory".
    explicit ServerConfigLocator(QString executableDir);
    // Uses the running executable's folder.
    static ServerConfigLocator forRunningExecutable();

    QStringList candidatePaths() const;
    // get_server_config: the first file that parses, else the default address.
    ServerConfig getServerConfig() const;

private:
    QString m_executableDir;
};

} // namespace velmora
