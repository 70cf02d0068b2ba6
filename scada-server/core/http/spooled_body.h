#pragma once

#include "core/base/result.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;

namespace velmora::server {

// A request body written to a file while it arrives, so that a large upload
// never sits in memory while the client sends it. The file is removed when the
// last owner lets go: after the request was answered, failed or lost its client.
class SpooledBody
{
public:
    // A new empty file in `directory`; fails when it cannot be created.
    static Result<std::shared_ptr<SpooledBody>> create(const QString &directory);
    ~SpooledBody();
    SpooledBody(const SpooledBody &) = delete;
    SpooledBody &operator=(const SpooledBody &) = delete;

    // While receiving (one thread): appends bytes; false when the disk refuses them.
    bool append(const QByteArray &bytes);
    // Ends receiving; false when the last bytes could not be written.
    bool finish();

    qint64 size() const { return m_size; }
    const QString &path() const { return m_path; }
    // The whole body, read from disk; any thread may call this once receiving ended.
    Result<QByteArray> read() const;

    // Removes files left over by a server that stopped in the middle of a request.
    static void removeLeftovers(const QString &directory);

private:
    SpooledBody(QString path, std::unique_ptr<QFile> writer);

    QString m_path;
    std::unique_ptr<QFile> m_writer;
    qint64 m_size = 0;
};

} // namespace velmora::server
