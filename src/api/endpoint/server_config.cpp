#include "api/endpoint/server_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace velmora {

namespace {

int skipSpace(const QByteArray &text, int i)
{
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    return i;
}

// Index just past the string literal that starts at `i` (at its quote).
int skipString(const QByteArray &text, int i)
{
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return i;
}

// Index just past the value that starts at `i`; the text is already known to be valid JSON.
int skipValue(const QByteArray &text, int i)
{
    int depth = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            i = skipString(text, i) - 1;
            if (depth == 0)
                return i + 1;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                return i;
            if (--depth == 0)
                return i + 1;
        } else if (depth == 0 && c == ',') {
            return i;
        }
    }
    return i;
}

// QJsonDocument keeps one of two equal members silently; the file must count as
// absent instead, so the top-level member names are counted here. Names are
// compared after unescaping ("server\u0055rl" is "serverUrl").
int countTopLevelMembers(const QByteArray &text, const QString &name)
{
    int count = 0;
    int i = skipSpace(text, 0) + 1; // past '{'
    while (true) {
        i = skipSpace(text, i);
        if (i >= text.size() || text[i] != '"')
            return count;
        const int end = skipString(text, i);
        const QJsonDocument key = QJsonDocument::fromJson('[' + text.mid(i, end - i) + ']');
        if (key.array().at(0).toString() == name)
            ++count;
        i = skipSpace(text, end) + 1; // past ':'
        i = skipValue(text, skipSpace(text, i));
        i = skipSpace(text, i);
        if (i >= text.size() || text[i] != ',')
            return count;
        ++i;
    }
}

} // namespace

QByteArray ServerConfig::toJson() const
{
    return QJsonDocument(QJsonObject{{QStringLiteral("serverUrl"), serverUrl}}).toJson(QJsonDocument::Compact);
}

std::optional<ServerConfig> parseServerConfig(const QByteArray &text)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(text);
    if (utf8.hasError() || text.startsWith("\xEF\xBB\xBF"))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue url = doc.object().value(QLatin1String("serverUrl"));
    if (!url.isString())
        return std::nullopt;
    if (countTopLevelMembers(text, QStringLiteral("serverUrl")) != 1)
        return std::nullopt;
    return ServerConfig{url.toString()};
}

ServerConfigLocator::ServerConfigLocator(QString executableDir) : m_executableDir(std::move(executableDir))
{
    if (m_executableDir.isEmpty())
        m_executableDir = QStringLiteral(".");
}

ServerConfigLocator ServerConfigLocator::forRunningExecutable()
{
    return ServerConfigLocator(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString());
}

QStringList ServerConfigLocator::candidatePaths() const
{
    const QDir dir(m_executableDir);
    return {dir.filePath(QStringLiteral("config.json")), dir.filePath(QStringLiteral("_up_/config.json"))};
}

ServerConfig ServerConfigLocator::getServerConfig() const
{
    for (const QString &path : candidatePaths()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // A config file is a few bytes; a huge one is not ours.
        if (file.size() > 1024 * 1024)
            continue;
        if (auto config = parseServerConfig(file.readAll()))
            return *config;
    }
    return ServerConfig{QString::fromLatin1(DEFAULT_SERVER_URL)};
}

} // namespace velmora
