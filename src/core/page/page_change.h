#pragma once

#include "core/graphics/base_graphic.h"

#include <QFlags>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace velmora {

// One announcement of a page operation: what happened, to which graphics, and
// which of their aspects. A listener that shows one row per graphic updates
// just the rows of `graphicIds` for the aspects in `flags`, without reading
// the rest of the page.
struct PageChange
{
    enum class Kind : quint8 {
        GraphicsAdded,
        GraphicsRemoved,
        GraphicsChanged,
        // Moved, resized or turned by a transform operation or its undo.
        GraphicsTransformed,
        GroupCreated,
        GroupDuplicated,
        GroupDeleted,
        // Members or fields of groups; no ids when the whole set was replaced.
        GroupsChanged,
        // The members of `groupId` moved, scaled or turned together.
        GroupTransformed,
        PageProperties,
        Guides,
        // The page was replaced from a record; everything may differ.
        Loaded,
        // A page file was imported into the page.
        Imported,
    };

    enum Flag : quint16 {
        NoFlags = 0,
        Position = 0x1,
        Size = 0x2,
        Rotation = 0x4,
        Geometry = Position | Size | Rotation,
        Style = 0x8,
        // Any other part of the record: custom properties, data source, name.
        Content = 0x10,
        ZOrder = 0x20,
        Group = 0x40,
        VisibilityLock = 0x80,
        PageProperties = 0x100,
        // A gesture step: shown now, recorded and marked dirty at the release.
        LiveOnly = 0x200,
    };
    Q_DECLARE_FLAGS(Flags, Flag)

    PageChange() = default;
    PageChange(Kind kind, QStringList graphicIds = {}, Flags flags = {}) :
        kind(kind),
        graphicIds(std::move(graphicIds)),
        flags(flags)
    {
    }
    PageChange &&withValues(QJsonObject set, QJsonObject previous = {}) &&
    {
        values = std::move(set);
        oldValues = std::move(previous);
        return std::move(*this);
    }
    PageChange &&inGroup(QString id) &&
    {
        groupId = std::move(id);
        return std::move(*this);
    }

    Kind kind = Kind::GraphicsChanged;
    QStringList graphicIds;
    Flags flags;
    QString groupId;
    // The values the operation set, where it names them (an update's changes,
    // page properties, a transform's new geometry, a group's move), and their
    // previous values where the operation knew them. Empty for whole-record changes.
    QJsonObject values;
    QJsonObject oldValues;
    // What a removal took off the page, so listeners can still read it.
    std::vector<GraphicPtr> removed;

    bool isLiveOnly() const { return flags.testFlag(LiveOnly); }
    bool concerns(const QString &graphicId) const { return graphicIds.contains(graphicId); }

    // Which aspects differ between two records of one graphic.
    static Flags flagsBetween(const QJsonObject &before, const QJsonObject &after);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(PageChange::Flags)

} // namespace velmora
