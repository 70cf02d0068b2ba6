/*
 * Checks the quoted includes of a source tree against a table of layered folders.
 * LayerTable::parse builds the table from text; checkIncludes then scans the .h and .cpp files,
 * resolves each include to a path below the root, finds the areas of both ends and applies the
 * layer rule, then the forbid rule. A broken rule becomes a line of the result unless the table
 * allows that exact pair of files, and allowances that excused nothing are listed too. Lines that
 * parse cannot read go into the table's own error list, which checkIncludes does not report.
 */
#include "include_layers.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace velmora {

namespace {

struct IncludeSite
{
    int line;
    QString target; // resolved, relative to the root
};

// What the compiler finds for `include` in `file`: beside the file first, then
// from src/ and from the root, the include folders every target gets.
std::optional<QString> resolve(const QDir &root, const QString &file, const QString &include)
{
    const QStringList bases{QFileInfo(file).path(), QStringLiteral("src"), QString()};
    for (const QString &base : bases) {
        // cleanPath folds the dots, so "../core/b.h" in src/app/a.cpp becomes src/core/b.h and can
        // be compared with the table's folders.
        const QString candidate = QDir::cleanPath(base.isEmpty() ? include : base + u'/' + include);
        if (QFileInfo::exists(root.filePath(candidate)))
            return candidate;
    }
    return std::nullopt;
}

QList<IncludeSite> includesOf(const QDir &root, const QString &file)
{
    // Matches only the quoted form at the start of a line, so angle-bracket includes are not
    // checked.
    static const QRegularExpression directive(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    QList<IncludeSite> sites;
    QFile source(root.filePath(file));
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
        return sites;
    int number = 0;
    while (!source.atEnd()) {
        // Counted before any line is skipped, so the report shows the true line number, starting
        // at 1.
        ++number;
        const QRegularExpressionMatch match = directive.match(QString::fromUtf8(source.readLine()));
        if (!match.hasMatch())
            continue;
        // An include found under none of the bases is left out, as it has no path to judge.
        if (const std::optional<QString> target = resolve(root, file, match.captured(1)))
            sites.append({number, *target});
    }
    return sites;
}

QStringList sourceFiles(const QDir &root, const QStringList &folders)
{
    QStringList files;
    for (const QString &folder : folders) {
        QDirIterator it(root.filePath(folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(root.relativeFilePath(it.next()));
    }
    // QDirIterator promises no order; sorting keeps the report the same from run to run.
    files.sort();
    return files;
}

QString layerRule(const LayerTable::Area &from, const LayerTable::Area &to, const QString &target)
{
    // A limit is stricter than the layer and applies only outside the area's own folder. With
    // layer 3 and limit 1, a target in layer 2 elsewhere breaks the rule although 2 is below 3.
    if (from.limit && !isUnder(target, from.folder) && to.layer > *from.limit)
        return QStringLiteral("%1 includes layer %2 and lower only, %3 is layer %4 (%5)")
            .arg(from.folder)
            .arg(*from.limit)
            .arg(target)
            .arg(to.layer)
            .arg(to.folder);
    // Strictly higher only, so areas of the same layer may include each other.
    if (to.layer > from.layer)
        return QStringLiteral("%1 (layer %2) includes %3 from a higher layer %4 (%5)")
            .arg(from.folder)
            .arg(from.layer)
            .arg(target)
            .arg(to.layer)
            .arg(to.folder);
    return {};
}

// Works on paths, not areas, so a rule can name a folder inside an area or a single file. The
// first rule that matches gives the message.
QString forbidRule(const LayerTable &table, const QString &file, const QString &target)
{
    for (const LayerTable::Forbid &rule : table.forbidden()) {
        if (!isUnder(file, rule.from))
            continue;
        for (const QString &to : rule.to) {
            if (isUnder(target, to))
                return QStringLiteral("%1 includes nothing from %2 (%3)").arg(rule.from, to, target);
        }
    }
    return {};
}

} // namespace

// The added slash makes src/app cover src/app/x.h but not src/application/x.h. The folder must be
// given without a trailing slash.
bool isUnder(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

LayerTable LayerTable::parse(const QString &text)
{
    LayerTable table;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList words = lines[i].section(u'#', 0, 0).split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const QString &keyword = words.first();
        // Each branch that accepts its line ends in continue. A wrong word count, a bad number or
        // an unknown keyword falls through to the error at the bottom of the loop.
        bool numeric = false;
        if (keyword == u"layer" && words.size() == 3) {
            const int layer = words[1].toInt(&numeric);
            if (numeric) {
                table.m_areas.append({words[2], layer, std::nullopt});
                continue;
            }
        } else if (keyword == u"limit" && words.size() == 3) {
            const int limit = words[2].toInt(&numeric);
            // Searches only the areas read so far, so a limit line has to come after the layer
            // line of its folder.
            auto area = std::find_if(table.m_areas.begin(), table.m_areas.end(),
                                     [&](const Area &a) { return a.folder == words[1]; });
            if (numeric && area != table.m_areas.end()) {
                area->limit = limit;
                continue;
            }
        } else if (keyword == u"forbid" && words.size() >= 3) {
            table.m_forbidden.append({words[1], words.mid(2)});
            continue;
        } else if (keyword == u"allow" && words.size() == 3) {
            // Allowances are compared as exact paths, unlike the folders of a forbid line.
            table.m_allowed.insert({words[1], words[2]});
            continue;
        }
        table.m_errors.append(QStringLiteral("line %1: cannot read \"%2\"").arg(i + 1).arg(lines[i].trimmed()));
    }
    return table;
}

const LayerTable::Area *LayerTable::areaOf(const QString &path) const
{
    const Area *found = nullptr;
    for (const Area &area : m_areas) {
        // The longest folder wins: with areas src and src/app, src/app/x.h belongs to src/app
        // whatever the order in the table. The returned pointer refers into m_areas and lives no
        // longer than the table.
        if (isUnder(path, area.folder) && (!found || area.folder.size() > found->folder.size()))
            found = &area;
    }
    return found;
}

QStringList checkIncludes(const LayerTable &table, const QDir &root, const QStringList &folders)
{
    QStringList broken;
    QSet<std::pair<QString, QString>> unusedAllowances = table.allowed();
    for (const QString &file : sourceFiles(root, folders)) {
        const LayerTable::Area *from = table.areaOf(file);
        if (!from) {
            broken.append(QStringLiteral("%1: in no area of the layer table").arg(file));
            continue;
        }
        for (const IncludeSite &site : includesOf(root, file)) {
            const LayerTable::Area *to = table.areaOf(site.target);
            if (!to)
                continue; // reported as a file of its own when it is scanned
            QString rule = layerRule(*from, *to, site.target);
            // The forbid rule is asked only when the layers agree, so an include gives at most one
            // message.
            if (rule.isEmpty())
                rule = forbidRule(table, file, site.target);
            if (rule.isEmpty())
                continue;
            // Looked up only once a rule is broken, so an allowance for a harmless include stays
            // unused. The test reads the full set, not the shrinking copy, so a second include of
            // the same target is excused as well.
            if (table.allowed().contains({file, site.target})) {
                unusedAllowances.remove({file, site.target});
                continue;
            }
            broken.append(QStringLiteral("%1:%2: %3").arg(file).arg(site.line).arg(rule));
        }
    }
    // This also reports an allowance whose file lies outside the scanned folders.
    for (const auto &[file, target] : std::as_const(unusedAllowances))
        broken.append(QStringLiteral("%1: the allowance to include %2 is no longer needed").arg(file, target));
    return broken;
}

} // namespace velmora
