#pragma once

#include "core/base/result.h"
#include "core/graphics/base_graphic.h"
#include "core/graphics/binding_record.h"
#include "stores/graphic_clipboard.h"

#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora {

class BasePage;
class GraphicFactory;
class PageEditState;
class PageStore;
class SelectionStore;

// What duplicating the selection produced: a copied graphic, or a copied group.
struct DuplicateOutcome
{
    GraphicPtr graphic;
    QString groupId;
    bool isGroup = false;
};

// The editor's one door for graphic edits of the current page (store id
// "graphic"): panels, bindings and scripts all come through here and are
// turned into page operations. Live values are the exception: they go to the
// graphic's runtime overlay and never become edits.
class GraphicStore : public QObject
{
    Q_OBJECT
public:
    static constexpr char STORE_ID[] = "graphic";
    static constexpr double PASTE_OFFSET = 20;

    GraphicStore(PageStore &pages, SelectionStore &selections, const GraphicFactory &factory,
                 QObject *parent = nullptr);

    // Lookup.
    BasePage *currentPage() const;
    PageEditState *currentEditState() const;
    GraphicPtr getGraphicById(const QString &id) const;
    std::vector<GraphicPtr> graphics() const;
    // Ascending z-index, ties in list order; cached until the page changes.
    const std::vector<GraphicPtr> &sortedGraphics() const;
    GraphicPtr selectedGraphic() const;
    std::vector<GraphicPtr> selectedGraphics() const;

    // Edits.
    Result<GraphicPtr> addGraphic(const QString &type, double x = 0, double y = 0, double width = 0, double height = 0);
    void removeGraphic(const QString &id);
    Status updateGraphic(const QString &id, const QJsonObject &changes);
    void toggleSelection(const QString &id);
    bool copyPageGraphics(const QString &sourcePageId, const QString &targetPageId);
    void removePageGraphics(const QString &pageId);
    void adjustSpacing(double spacing, const QString &direction);
    Status batchEdit(const QJsonObject &changes);

    // "Type_N": the next free name of its form on `page`.
    static QString nextNameOn(const BasePage &page, const QString &type);

    // Clipboard.
    void copy();
    void cut();
    std::vector<GraphicPtr> paste(double offsetX = PASTE_OFFSET, double offsetY = PASTE_OFFSET);
    const GraphicClipboard &clipboard() const { return m_clipboard; }
    // Graphics copied in another window, or our own copy stamped with its system serial.
    void replaceClipboard(GraphicClipboard clipboard) { m_clipboard = std::move(clipboard); }

    std::optional<DuplicateOutcome> duplicateGraphic(const QString &id);
    std::optional<DuplicateOutcome> duplicateGroup(const QString &groupId);

    // Groups.
    std::optional<QJsonObject> groupGraphics(const QStringList &ids);
    void ungroupGraphics(const QString &groupId);
    void removeFromGroup(const QString &graphicId);
    void addToGroup(const QString &graphicId, const QString &groupId);
    void selectGroupMembers(const QString &groupId);

    // Live data: the runtime overlay only (no history, no dirty flag, never saved).
    bool applyProperty(const QString &graphicId, const QString &path, const QJsonValue &value);
    bool applyQualityIndicator(const QString &graphicId, const QString &quality);
    void applyData(const QJsonObject &dataSet);
    Status bindData(const QString &graphicId, const QString &dataSourceId, const QString &field);

    // Binding records of the current page's graphics: undoable page edits.
    std::optional<BindingRecord> bindingRecord(const QString &graphicId) const;
    Status setBindingRecord(const QString &graphicId, const BindingRecord &record);

    // Style.
    Status applyStyle(const QString &graphicId, const QJsonObject &values);
    bool copyStyle(const QString &graphicId);
    bool pasteStyle(const QString &graphicId);
    Status resetStyle(const QString &graphicId);
    const std::optional<QJsonObject> &styleClipboard() const { return m_styleClipboard; }

    // Store batches only hold back cache refreshes; history batches are the page's.
    void startBatchOperation();
    void endBatchOperation();
    bool isBatchOperating() const { return m_batchDepth > 0; }
    template<typename Fn>
    decltype(auto) batchUpdateSync(Fn &&fn)
    {
        startBatchOperation();
        struct Closer
        {
            GraphicStore *s;
            ~Closer() { s->endBatchOperation(); }
        } closer{this};
        return fn();
    }

    // A PNG data URL of the canvas picture, no wider than `maxWidth` (never enlarged).
    static QByteArray takeCanvasSnapshot(const QImage &canvas, int maxWidth = 240);

signals:
    // A live value, quality or alarm changed how a graphic looks.
    void liveValueChanged(const QString &graphicId);

private:
    void invalidate() const { m_cacheRevision = ~quint64(0); }

    PageStore &m_pages;
    SelectionStore &m_selections;
    const GraphicFactory &m_factory;
    GraphicClipboard m_clipboard;
    std::optional<QJsonObject> m_styleClipboard;
    int m_batchDepth = 0;
    mutable std::vector<GraphicPtr> m_sortedCache;
    mutable const BasePage *m_cachePage = nullptr;
    mutable quint64 m_cacheRevision = ~quint64(0);
};

} // namespace velmora
