#pragma once

#include "core/graphics/base_graphic.h"
#include "core/page/history_change.h"
#include "core/page/page_change.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace velmora {

class BasePage;

// Position, size and rotation of one graphic.
struct TransformSnapshot
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double rotation = 0;

    static TransformSnapshot of(const BaseGraphic &graphic);
    // Writes the five fields back as they are: the setters would round a
    // fractional geometry to whole pixels, so undo would not restore it.
    void restoreOnto(BaseGraphic &graphic) const;
    // The box turned rigidly about `centre`: its own centre goes round and its
    // angle grows by the same amount (graphics are drawn turned about their centre).
    TransformSnapshot turnedAbout(QPointF centre, double degrees) const;
    // Position, Size and Rotation, as far as they differ from `other`.
    PageChange::Flags differences(const TransformSnapshot &other) const;
    bool operator==(const TransformSnapshot &) const = default;
};

// A graphic added to the page (also a duplicate); the object itself is kept so
// redo brings back the very same graphic at its list place and depth.
class AddGraphicChange : public HistoryChange
{
public:
    AddGraphicChange(BasePage &page, GraphicPtr graphic, int listIndex,
                     QString description = QStringLiteral("history.addGraphic"));
    QString type() const override { return QStringLiteral("add"); }
    void undo() override;
    void redo() override;
    QString description() const override { return m_description; }

private:
    BasePage &m_page;
    GraphicPtr m_graphic;
    int m_listIndex;
    QString m_description;
};

// A graphic removed from the page; undo puts it back at its list place and
// z-index, so a deleted graphic returns at its old depth.
class RemoveGraphicChange : public HistoryChange
{
public:
    RemoveGraphicChange(BasePage &page, GraphicPtr graphic, int listIndex);
    QString type() const override { return QStringLiteral("remove"); }
    void undo() override;
    void redo() override;
    QString description() const override { return QStringLiteral("history.removeGraphic"); }

private:
    BasePage &m_page;
    GraphicPtr m_graphic;
    int m_listIndex;
};

// Any change of one graphic's record, kept as the full record before and
// after, so undo restores exactly (keys the change added disappear again).
class UpdateGraphicChange : public HistoryChange
{
public:
    UpdateGraphicChange(BasePage &page, QString graphicId, QJsonObject before, QJsonObject after, int mergeId = -1);
    QString type() const override { return QStringLiteral("update"); }
    void undo() override;
    void redo() override;
    QString description() const override { return QStringLiteral("history.updateGraphic"); }
    int mergeId() const override { return m_mergeId; }
    bool mergeWith(const HistoryChange &next) override;
    bool isNoOp() const override { return m_before == m_after; }

private:
    BasePage &m_page;
    QString m_graphicId;
    QJsonObject m_before;
    QJsonObject m_after;
    int m_mergeId;
};

// Moving, resizing or rotating one graphic.
class TransformGraphicChange : public HistoryChange
{
public:
    TransformGraphicChange(BasePage &page, QString graphicId, TransformSnapshot before, TransformSnapshot after,
                           int mergeId = -1);
    QString type() const override { return QStringLiteral("transform"); }
    void undo() override;
    void redo() override;
    QString description() const override { return QStringLiteral("history.transformGraphic"); }
    int mergeId() const override { return m_mergeId; }
    bool mergeWith(const HistoryChange &next) override;
    bool isNoOp() const override { return m_before == m_after; }

private:
    BasePage &m_page;
    QString m_graphicId;
    TransformSnapshot m_before;
    TransformSnapshot m_after;
    int m_mergeId;
};

// Page properties; a Null value stands for a property that was absent.
class UpdatePageChange : public HistoryChange
{
public:
    UpdatePageChange(BasePage &page, QJsonObject before, QJsonObject after);
    QString type() const override { return QStringLiteral("update"); }
    void undo() override;
    void redo() override;
    QString description() const override { return QStringLiteral("history.updatePage"); }

private:
    BasePage &m_page;
    QJsonObject m_before;
    QJsonObject m_after;
};

// Grouping or ungrouping: the page's group records before and after.
class GroupGraphicChange : public HistoryChange
{
public:
    // `description` replaces the grouping / ungrouping text for other changes of the records.
    GroupGraphicChange(BasePage &page, QJsonArray before, QJsonArray after, bool isGrouping, QString description = {});
    QString type() const override { return QStringLiteral("update"); }
    void undo() override;
    void redo() override;
    QString description() const override;

private:
    BasePage &m_page;
    QJsonArray m_before;
    QJsonArray m_after;
    bool m_isGrouping;
    QString m_description;
};

// The whole page's stacking order before and after an operation.
class ZIndexChange : public HistoryChange
{
public:
    using Snapshot = QList<QPair<QString, double>>;

    ZIndexChange(BasePage &page, QString description);
    static Snapshot capture(const BasePage &page);
    void captureAfter();
    QString type() const override { return QStringLiteral("update"); }
    void undo() override;
    void redo() override;
    QString description() const override { return m_description; }
    bool isEmpty() const override;
    int changeCount() const override { return int(m_before.size()); }

private:
    BasePage &m_page;
    QString m_description;
    Snapshot m_before;
    std::optional<Snapshot> m_after;
};

} // namespace velmora
