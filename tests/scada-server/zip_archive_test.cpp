/*
 * Writes archives with ZipWriter and reads them back with readZip, first unchanged and then
 * damaged or beyond the given limits. A refused archive shows as a Result that is not ok, so the
 * tests check for refusal and not for a certain error text. Entry paths are judged separately by
 * isSafeArchivePath, which the tests call directly.
 */
#include "scada-server/core/archive/zip_archive.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace velmora::server {
namespace {

TEST(ZipArchiveTest, RoundTripKeepsPathsAndBytes)
{
    ZipWriter writer;
    const QByteArray big(100000, 'x');
    writer.add(QStringLiteral("a.json"), "{\"a\":1}");
    writer.add(QStringLiteral("dir/Ünïcode name.bin"), big);
    writer.add(QStringLiteral("empty"), QByteArray());
    // The checks below go by index, so the entries have to come back in the order they were added.
    Result<QList<ZipEntry>> entries = readZip(writer.finish());
    ASSERT_TRUE(entries.ok()) << entries.error().toStdString();
    ASSERT_EQ(entries.value().size(), 3);
    EXPECT_EQ(entries.value()[1].path, QStringLiteral("dir/Ünïcode name.bin"));
    EXPECT_EQ(entries.value()[1].data, big);
    // An entry without data still counts as an entry; it is not dropped.
    EXPECT_TRUE(entries.value()[2].data.isEmpty());
}

TEST(ZipArchiveTest, UnsafePathsAreRecognised)
{
    struct Case
    {
        const char *path;
        bool safe;
    };
    const Case cases[] = {
        {"pages/0001/page.json", true},
        {"a", true},
        {"dir/", true},
        {"../x", false},
        {"a/../../x", false},
        {"/etc/passwd", false},
        {"C:/x", false},
        {"a\\..\\x", false},
        {"./a", false},
        {"a//b", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isSafeArchivePath(QString::fromUtf8(c.path)), c.safe) << c.path;
}

TEST(ZipArchiveTest, DamagedOrHostileArchivesAreRefused)
{
    ZipWriter writer;
    writer.add(QStringLiteral("big"), QByteArray(50000, 'z'));
    const QByteArray good = writer.finish();

    QByteArray badCrc = good;
    badCrc[14] = char(badCrc[14] ^ 0x55); // local header CRC is not read; patch the central one
    // These four bytes start a header in the central directory, and the offsets patched below
    // count from there.
    const qsizetype central = good.indexOf("PK\x01\x02");
    badCrc = good;
    // Offset 16 holds the CRC-32. XOR with a value other than zero is certain to change the byte.
    badCrc[central + 16] = char(badCrc[central + 16] ^ 0x55);

    QByteArray lyingSize = good; // declares fewer bytes than the stream inflates to
    // Offset 24 holds the uncompressed size, stored in little-endian order: 100 is claimed for
    // 50000 bytes.
    qToLittleEndian<quint32>(100, lyingSize.data() + central + 24);

    ZipWriter many;
    for (int i = 0; i < 5; ++i)
        many.add(QStringLiteral("f%1").arg(i), "x");

    ZipWriter bomb; // a few KB that inflate to 8 MB, far within the size caps
    bomb.add(QStringLiteral("page.json"), QByteArray(8 * 1024 * 1024, ' '));

    struct Case
    {
        QByteArray archive;
        ZipLimits limits;
        const char *why;
    };
    // Empty braces mean the default limits. The two cases with limits of their own use sound
    // archives: 50000 bytes against a cap of 1000, and five entries against a cap of three.
    const Case cases[] = {
        {badCrc, {}, "checksum"},
        {lyingSize, {}, "size"},
        {good.left(good.size() / 2), {}, "truncated"},
        {good, ZipLimits{10, 1000, 1000}, "too large"},
        {many.finish(), ZipLimits{3, 1 << 20, 1 << 20}, "entries"},
        {QByteArray("PK"), {}, "tiny"},
        {bomb.finish(), {}, "compression ratio"},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(readZip(c.archive, c.limits).ok()) << c.why;
}

TEST(ZipArchiveTest, OrdinaryContentPassesTheRatioCheck)
{
    // The counterpart of the bomb above: about 700 KB of JSON that repeats its keys in 20000
    // objects and so compresses well, yet has to be accepted under the default limits.
    QByteArray json;
    for (int i = 0; i < 20000; ++i)
        json += R"({"id":"g)" + QByteArray::number(i) + R"(","type":"rect","x":)" + QByteArray::number(i * 7 % 1000)
                + "},";
    ZipWriter writer;
    writer.add(QStringLiteral("page.json"), json);
    EXPECT_TRUE(readZip(writer.finish()).ok());
}

} // namespace
} // namespace velmora::server
