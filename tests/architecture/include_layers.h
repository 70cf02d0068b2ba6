#pragma once

#include <QDir>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace velmora {

// cmake/layers.txt: areas with their layers, and the extra rules on top of them.
class LayerTable
{
public:
    struct Area
    {
        QString folder; // relative to the source root, no trailing slash
        int layer = 0;
        std::optional<int> limit; // outside its folder, the highest layer it may include
    };
    struct Forbid
    {
        QString from;
        QStringList to;
    };

    static LayerTable parse(const QString &text);

    // Problems in the table itself, one per bad line ("line 12: ...").
    const QStringList &errors() const { return m_errors; }
    const QList<Forbid> &forbidden() const { return m_forbidden; }
    const QSet<std::pair<QString, QString>> &allowed() const { return m_allowed; }

    // The deepest area holding `path`; null when no line covers it.
    const Area *areaOf(const QString &path) const;

private:
    QList<Area> m_areas;
    QList<Forbid> m_forbidden;
    QSet<std::pair<QString, QString>> m_allowed; // (file, included file)
    QStringList m_errors;
};

// Whether `path` is `folder` or lies below it.
bool isUnder(const QString &path, const QString &folder);

// Every rule of `table` broken by a quoted #include in the .h and .cpp files
// below `folders` of `root`, as "file:line: rule" texts. Includes that resolve to
// no file (generated headers) are not checked.
QStringList checkIncludes(const LayerTable &table, const QDir &root, const QStringList &folders);

} // namespace velmora
