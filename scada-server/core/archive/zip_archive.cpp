/*
 * Builds and parses zip archives held entirely in memory, with zlib doing the raw deflate work and
 * the checksums. ZipWriter::add appends an entry's local header and data to one buffer and its
 * directory record to a second; finish joins the two and adds the end record. readZip goes the
 * opposite way: it finds the end record from the back, walks the central directory and tests each
 * entry's declared sizes against the limits before unpacking it. The first bad entry fails the
 * whole read, so a caller gets either the full list or an error.
 */
#include "scada-server/core/archive/zip_archive.h"

#include <QtEndian>

#include <zlib.h>

namespace velmora::server {

namespace {
constexpr quint32 LOCAL_SIG = 0x04034b50;
constexpr quint32 CENTRAL_SIG = 0x02014b50;
constexpr quint32 END_SIG = 0x06054b50;
constexpr quint16 UTF8_FLAG = 0x0800;

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Does no bounds check, so the caller must already know that two bytes exist at `at`; get32
// likewise needs four. The offset need not be aligned.
quint16 get16(const QByteArray &in, qsizetype at)
{
    return qFromLittleEndian<quint16>(in.constData() + at);
}

quint32 get32(const QByteArray &in, qsizetype at)
{
    return qFromLittleEndian<quint32>(in.constData() + at);
}

QByteArray deflateRaw(const QByteArray &data)
{
    z_stream stream{};
    // Negative window bits select raw deflate without the zlib header and trailer, which is the
    // form a zip entry holds. inflateRaw has to use the same setting.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound() gives the worst-case size for this stream's settings, so it must follow the
    // init call. With that much room one deflate() call with Z_FINISH can complete the stream.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

constexpr qint64 SMALL_ENTRY_BYTES = 1024 * 1024;

// The whole of `expectedSize` is allocated up front, so the caller has to hold it against its
// limits first, as readZip does.
Result<QByteArray> inflateRaw(const QByteArray &data, qint64 expectedSize)
{
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return Result<QByteArray>::failure(QStringLiteral("inflate init failed"));
    QByteArray out(qsizetype(expectedSize), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    // Z_FINISH asks for everything in one call. If 10 bytes are declared but the stream holds 12,
    // the output fills up and the result is not Z_STREAM_END; if it holds only 8, the stream ends
    // but `produced` differs from the declared size.
    const int rc = inflate(&stream, Z_FINISH);
    const qint64 produced = qint64(stream.total_out);
    inflateEnd(&stream);
    // The declared size bounds the output: a bomb cannot grow past it.
    if (rc != Z_STREAM_END || produced != expectedSize)
        return Result<QByteArray>::failure(QStringLiteral("corrupt compressed entry"));
    return out;
}

quint32 crc(const QByteArray &data)
{
    return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
}
} // namespace

// The path is judged as text, without touching the file system. "a/b.json" passes, as does "a/"
// because an empty last part is allowed; "a//b", "./a", "a/../b" and "C:x" fail.
bool isSafeArchivePath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))
        || path.contains(QChar(0)) || (path.size() > 1 && path[1] == QLatin1Char(':')))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        if (part == QLatin1String("..") || part == QLatin1String(".") || (part.isEmpty() && i + 1 < parts.size()))
            return false;
    }
    return true;
}

void ZipWriter::add(const QString &path, const QByteArray &data)
{
    const QByteArray name = path.toUtf8();
    const QByteArray packed = deflateRaw(data);
    // Data that deflate cannot shrink is stored as it is. An empty entry takes this way too, since
    // even an empty deflate stream occupies some bytes.
    const bool store = packed.size() >= data.size();
    const QByteArray &payload = store ? data : packed;
    const quint32 checksum = crc(data);
    // Must be taken before the local header is appended: the directory record points at the start
    // of that header.
    const quint32 offset = quint32(m_out.size());

    // Writes both header kinds, because the central record repeats the local fields in the same
    // order and adds a few of its own. The order and widths are the file format: without the name,
    // the local form comes to 30 bytes and the central form to 46, the sizes readZip relies on.
    auto header = [&](QByteArray &out, bool central) {
        put32(out, central ? CENTRAL_SIG : LOCAL_SIG);
        if (central)
            put16(out, 20); // made by
        put16(out, 20);     // needed to extract
        put16(out, UTF8_FLAG);
        put16(out, store ? 0 : 8);
        // A constant time stamp keeps the output independent of when the archive is written.
        put16(out, 0);    // time
        put16(out, 0x21); // date: 1980-01-01
        put32(out, checksum);
        put32(out, quint32(payload.size()));
        put32(out, quint32(data.size()));
        put16(out, quint16(name.size()));
        put16(out, 0); // extra
        if (central) {
            put16(out, 0); // comment
            put16(out, 0); // disk
            put16(out, 0); // internal attributes
            put32(out, 0); // external attributes
            put32(out, offset);
        }
        out.append(name);
    };
    header(m_out, false);
    m_out.append(payload);
    header(m_central, true);
    ++m_count;
}

// Leaves both buffers and the count as they are, so it can be called again, or after further add()
// calls. The end record it appends is 22 bytes long and has an empty comment.
QByteArray ZipWriter::finish()
{
    const quint32 centralOffset = quint32(m_out.size());
    QByteArray out = m_out + m_central;
    put32(out, END_SIG);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(m_count));
    put16(out, quint16(m_count));
    put32(out, quint32(m_central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

Result<QList<ZipEntry>> readZip(const QByteArray &archive, const ZipLimits &limits)
{
    using R = Result<QList<ZipEntry>>;
    if (archive.size() < 22)
        return R::failure(QStringLiteral("not a zip archive"));
    qsizetype end = -1;
    // The end record may be followed by a comment of up to 65535 bytes, so its position is not
    // fixed. The search starts at the last place where 22 bytes fit and steps backwards.
    for (qsizetype at = archive.size() - 22; at >= 0 && at >= archive.size() - 22 - 65535; --at) {
        if (get32(archive, at) == END_SIG) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return R::failure(QStringLiteral("not a zip archive"));
    const int count = get16(archive, end + 10);
    const quint32 centralSize = get32(archive, end + 12);
    const quint32 centralOffset = get32(archive, end + 16);
    // Zip64 puts all-ones markers in these fields and keeps the real values elsewhere. A plain
    // archive with exactly 65535 entries looks the same and is refused too.
    if (count == 0xFFFF || centralOffset == 0xFFFFFFFF)
        return R::failure(QStringLiteral("zip64 archives are not supported"));
    if (count > limits.maxEntries)
        return R::failure(QStringLiteral("archive holds more than %1 entries").arg(limits.maxEntries));
    // Added in 64 bits, as the sum of two 32-bit values could wrap around and slip under `end`.
    if (qint64(centralOffset) + centralSize > end)
        return R::failure(QStringLiteral("corrupt zip directory"));

    QList<ZipEntry> entries;
    qint64 total = 0;
    qsizetype at = centralOffset;
    for (int i = 0; i < count; ++i) {
        // Also catches a bad step from the previous record, whose extra and comment lengths were
        // added to `at` untested.
        if (at + 46 > end || get32(archive, at) != CENTRAL_SIG)
            return R::failure(QStringLiteral("corrupt zip directory"));
        const quint16 flags = get16(archive, at + 8);
        const quint16 method = get16(archive, at + 10);
        const quint32 checksum = get32(archive, at + 16);
        const qint64 packedSize = get32(archive, at + 20);
        const qint64 size = get32(archive, at + 24);
        const int nameLength = get16(archive, at + 28);
        const int extraLength = get16(archive, at + 30);
        const int commentLength = get16(archive, at + 32);
        const qint64 localOffset = get32(archive, at + 42);
        if (at + 46 + nameLength > end)
            return R::failure(QStringLiteral("corrupt zip directory"));
        const QString path = QString::fromUtf8(archive.mid(at + 46, nameLength));
        // Moves to the next record now, so that the `continue` for directory entries below cannot
        // read the same record twice.
        at += 46 + nameLength + extraLength + commentLength;

        if (flags & 0x1)
            return R::failure(QStringLiteral("encrypted archives are not supported"));
        if (path.endsWith(QLatin1Char('/')) && size == 0)
            continue;
        if (!isSafeArchivePath(path))
            return R::failure(QStringLiteral("archive entry \"%1\" points outside the target").arg(path.left(200)));
        if (method != 0 && method != 8)
            return R::failure(QStringLiteral("unsupported compression in \"%1\"").arg(path));
        if (size > limits.maxEntryBytes)
            return R::failure(QStringLiteral("archive entry \"%1\" is larger than %2 bytes")
                                  .arg(path.left(200))
                                  .arg(limits.maxEntryBytes));
        // Adds up declared sizes before anything of this entry is unpacked. With the default
        // limits four entries of 32 MiB just fit into 128 MiB, and one more byte fails.
        if ((total += size) > limits.maxTotalBytes)
            return R::failure(QStringLiteral("archive contents are larger than %1 bytes").arg(limits.maxTotalBytes));
        // Small entries may pack better than any ratio; they cannot add up to much.
        if (size > SMALL_ENTRY_BYTES && size > packedSize * limits.maxRatio)
            return R::failure(QStringLiteral("\"%1\" is compressed suspiciously well").arg(path.left(200)));
        if (localOffset + 30 > archive.size() || get32(archive, localOffset) != LOCAL_SIG)
            return R::failure(QStringLiteral("corrupt zip entry \"%1\"").arg(path));
        // The name and extra lengths are read again from the local header, because its extra field
        // may differ in length from the one in the directory. Sizes and checksum are still those
        // of the directory.
        const qint64 dataStart = localOffset + 30 + get16(archive, localOffset + 26) + get16(archive, localOffset + 28);
        if (dataStart + packedSize > archive.size())
            return R::failure(QStringLiteral("truncated zip entry \"%1\"").arg(path));
        const QByteArray packed = archive.mid(dataStart, packedSize);
        QByteArray data;
        if (method == 0) {
            if (packedSize != size)
                return R::failure(QStringLiteral("corrupt zip entry \"%1\"").arg(path));
            data = packed;
        } else {
            Result<QByteArray> inflated = inflateRaw(packed, size);
            if (!inflated)
                return R::failure(QStringLiteral("%1 (\"%2\")").arg(inflated.error(), path));
            data = inflated.takeValue();
        }
        if (crc(data) != checksum)
            return R::failure(QStringLiteral("checksum mismatch in \"%1\"").arg(path));
        entries.append({path, data});
    }
    return entries;
}

} // namespace velmora::server
