#pragma once

#include "core/base/result.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace velmora::server {

struct ZipEntry
{
    QString path;
    QByteArray data;
};

// Well below the server's memory: an archive is inflated whole before it is used.
struct ZipLimits
{
    int maxEntries = 10000;
    qint64 maxTotalBytes = 128LL * 1024 * 1024; // uncompressed
    qint64 maxEntryBytes = 32LL * 1024 * 1024;
    // Uncompressed bytes per compressed byte; page JSON packs about 10:1, a bomb 1000:1.
    qint64 maxRatio = 100;
};

// Writes a zip archive (deflate) in memory.
class ZipWriter
{
public:
    void add(const QString &path, const QByteArray &data);
    QByteArray finish();

private:
    QByteArray m_out;
    QByteArray m_central;
    int m_count = 0;
};

// Reads a whole zip archive from memory. Refuses encrypted and zip64
// archives, unsupported methods, CRC mismatches, paths that are absolute or
// climb out ("..", drive letters, backslashes, NUL), and anything over `limits`.
// Directory entries are skipped.
Result<QList<ZipEntry>> readZip(const QByteArray &archive, const ZipLimits &limits = {});

// True for a relative path that stays inside the archive root.
bool isSafeArchivePath(const QString &path);

} // namespace velmora::server
