/*
 * Checks quoted includes against a layer table, first on the real source tree and then on a small
 * tree built in a temporary folder. Table text goes through LayerTable::parse(), whose errors()
 * has to be empty before checkIncludes() walks the folders and returns one text per broken rule.
 * The tests on the real tree read cmake/layers.txt, while the IncludeCheckTest cases use TABLE, so
 * that they hold whatever the project's own table says. The last tests feed parse() directly, to
 * pin its error texts and the choice of area.
 */
#include "include_layers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

QString sourceRoot()
{
    // The environment variable wins over the path compiled in, so a built test can be pointed at
    // another checkout. A variable that is set but empty counts as set and gives an empty path.
    return qEnvironmentVariable("VELMORA_SOURCE_DIR", QStringLiteral(VELMORA_TEST_SOURCE_DIR));
}

LayerTable projectTable()
{
    QFile file(QDir(sourceRoot()).filePath(QStringLiteral("cmake/layers.txt")));
    // The failure text is parsed as if it were the table: no rule starts that way, so it ends up
    // in errors() and the assertion there shows which file could not be opened.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return LayerTable::parse(QStringLiteral("cannot open %1").arg(file.fileName()));
    return LayerTable::parse(QString::fromUtf8(file.readAll()));
}

TEST(IncludeLayers, SourceTreeFollowsTheLayerTable)
{
    const LayerTable table = projectTable();
    // Has to stop the test: with lines missing from the table, the broken rules listed below would
    // be misleading.
    ASSERT_TRUE(table.errors().isEmpty()) << table.errors().join(u'\n').toStdString();

    const QStringList broken = checkIncludes(table, QDir(sourceRoot()),
                                             {QStringLiteral("src"), QStringLiteral("scada-server")});
    EXPECT_TRUE(broken.isEmpty()) << broken.join(u'\n').toStdString();
}

TEST(IncludeLayers, TableHoldsTheRulesTheArchitectureStates)
{
    const LayerTable table = projectTable();
    // Both folders are compared as whole names, so a rule written for a parent or a subfolder does
    // not count as the one asked for.
    const auto forbids = [&](const QString &from, const QString &to) {
        for (const LayerTable::Forbid &rule : table.forbidden()) {
            if (rule.from == from && rule.to.contains(to))
                return true;
        }
        return false;
    };
    for (const char *area :
         {"src/stores", "src/document", "src/api", "src/editor", "src/console", "src/app", "src/host"}) {
        SCOPED_TRACE(area);
        EXPECT_TRUE(forbids(QStringLiteral("src/core"), QString::fromLatin1(area)));
    }
    EXPECT_TRUE(forbids(QStringLiteral("scada-server"), QStringLiteral("src/data")));
    EXPECT_TRUE(forbids(QStringLiteral("src/editor"), QStringLiteral("src/console")));

    const LayerTable::Area *server = table.areaOf(QStringLiteral("scada-server/app/main.cpp"));
    ASSERT_NE(server, nullptr);
    // An area without a limit line holds an empty optional, which is unequal to 0, so this fails
    // for a missing limit as well as for a wrong one.
    EXPECT_EQ(server->limit, 0);
}

// A small tree of its own, so that each rule is seen to fire and to name the line.
class IncludeCheckTest : public ::testing::Test
{
protected:
    // src/high and src/side share layer 2, so only the forbid line keeps them apart. The server
    // sits at layer 3 but its limit of 0 lets it reach src/low alone. The text also starts with an
    // empty line and carries a trailing comment, which parse() has to accept.
    static constexpr const char *TABLE = R"(
layer 0 src/low
layer 1 src/mid        # a comment
layer 2 src/high
layer 2 src/side
layer 3 server
limit server 0
forbid src/high src/side
allow src/mid/allowed.cpp src/high/top.h
)";

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        write(QStringLiteral("src/low/base.h"), {});
        write(QStringLiteral("src/mid/model.h"), {});
        write(QStringLiteral("src/high/top.h"), {});
        write(QStringLiteral("src/side/panel.h"), {});
    }

    // Replaces a file that already exists. An empty list still writes one newline. A failed
    // assertion here ends only this helper, not the test that called it.
    void write(const QString &path, const QStringList &lines)
    {
        QDir(dir.path()).mkpath(QFileInfo(path).path());
        QFile file(QDir(dir.path()).filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        file.write(lines.join(u'\n').toUtf8() + '\n');
    }

    QStringList check(const QString &table = QString::fromLatin1(TABLE))
    {
        const LayerTable parsed = LayerTable::parse(table);
        EXPECT_TRUE(parsed.errors().isEmpty()) << parsed.errors().join(u'\n').toStdString();
        return checkIncludes(parsed, QDir(dir.path()), {QStringLiteral("src"), QStringLiteral("server")});
    }

    QTemporaryDir dir;
};

TEST_F(IncludeCheckTest, EachBrokenRuleNamesTheLine)
{
    struct Case
    {
        const char *name;
        QString file;
        QStringList lines;
        QString expected; // empty: nothing broken
    };
    // Includes are written in each form that has to resolve: from src ("mid/model.h"), from the
    // root ("src/low/base.h") and beside the including file ("top.h"). The higher-layer case puts
    // its include on the second line with spaces around the #, so the expected text says 2.
    const QList<Case> cases{
        {"lower layer", "src/high/a.cpp", {"#include \"mid/model.h\"", "#include \"low/base.h\""}, {}},
        {"same layer", "src/high/a.cpp", {"#include \"high/top.h\""}, {}},
        {"beside the file", "src/high/a.cpp", {"#include \"top.h\""}, {}},
        {"system and generated headers", "src/low/a.cpp", {"#include <QString>", "#include \"gen/ops.h\""}, {}},
        {"higher layer",
         "src/mid/a.cpp",
         {"", "  #  include \"high/top.h\""},
         "src/mid/a.cpp:2: src/mid (layer 1) includes src/high/top.h from a higher layer 2 (src/high)"},
        {"server above its limit",
         "server/main.cpp",
         {"#include \"src/low/base.h\"", "#include \"src/mid/model.h\""},
         "server/main.cpp:2: server includes layer 0 and lower only, src/mid/model.h is layer 1"},
        {"server within itself", "server/main.cpp", {"#include \"server/main.cpp\""}, {}},
        {"forbidden same-layer area",
         "src/high/a.cpp",
         {"#include \"side/panel.h\""},
         "src/high/a.cpp:1: src/high includes nothing from src/side"},
        {"allowed exception", "src/mid/allowed.cpp", {"#include \"high/top.h\""}, {}},
        {"folder outside the table", "src/lost/a.cpp", {}, "src/lost/a.cpp: in no area of the layer table"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write(c.file, c.lines);
        QStringList broken = check();
        // Only the allowed.cpp case uses the allowance in TABLE; in the others it is reported as
        // unneeded, which would add a second line to the one expected.
        broken.removeIf([](const QString &line) { return line.contains(u"no longer needed"); });
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(broken.isEmpty()) << broken.join(u'\n').toStdString();
        } else {
            ASSERT_EQ(broken.size(), 1) << broken.join(u'\n').toStdString();
            EXPECT_TRUE(broken.first().startsWith(c.expected)) << broken.first().toStdString();
        }
        // Without this a file such as src/mid/a.cpp would still be there for the next case and add
        // its own broken rule.
        QFile::remove(QDir(dir.path()).filePath(c.file));
    }
}

TEST_F(IncludeCheckTest, UnneededAllowanceIsReported)
{
    // SetUp() creates no src/mid/allowed.cpp, so nothing makes use of the allowance.
    EXPECT_EQ(check(), QStringList{"src/mid/allowed.cpp: the allowance to include src/high/top.h is no longer needed"});
}

TEST(LayerTable, UnreadableLinesAreReportedWithTheirNumber)
{
    // Lines count from 1 and the first one is valid. The third has the right form but limits a
    // folder that no layer line has declared.
    const LayerTable table = LayerTable::parse(
        QStringLiteral("layer 0 src/a\nlayer x src/b\nlimit src/none 0\nfloor 3"));
    EXPECT_EQ(table.errors(),
              (QStringList{"line 2: cannot read \"layer x src/b\"", "line 3: cannot read \"limit src/none 0\"",
                           "line 4: cannot read \"floor 3\""}));
}

TEST(LayerTable, DeepestFolderDecidesTheArea)
{
    // src/editorial/a.h starts with the letters of both src/ed and src/editor yet lies in neither,
    // so a plain prefix comparison would fail here.
    const LayerTable table = LayerTable::parse(
        QStringLiteral("layer 1 src/editor\nlayer 4 src/editor/tools\nlayer 0 src/ed"));
    ASSERT_NE(table.areaOf(QStringLiteral("src/editor/tools/a.h")), nullptr);
    EXPECT_EQ(table.areaOf(QStringLiteral("src/editor/tools/a.h"))->layer, 4);
    EXPECT_EQ(table.areaOf(QStringLiteral("src/editor/a.h"))->layer, 1);
    EXPECT_EQ(table.areaOf(QStringLiteral("src/editorial/a.h")), nullptr);
}

} // namespace
} // namespace velmora
