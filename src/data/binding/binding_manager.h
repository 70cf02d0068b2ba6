#pragma once

#include "core/graphics/base_graphic.h"
#include "data/sources/data_event_bus.h"

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::data {

struct PageDataSourceGroup;

// A graphic property following a tag.
struct TagBinding
{
    QString graphicId;
    QString tagId;
    QString tagName;
    QString propertyPath;
    QString bindingMode = QStringLiteral("simple"); // or "expression"
    QString expression;                             // over `val`
    QString format;                                 // "number", "currency", "percent", "decimal_<n>"
};

// What the binding manager writes to: the window's graphics. Every write is
// a live value (runtime overlay), never an edit of the page.
class BindingGraphicAccess
{
public:
    virtual ~BindingGraphicAccess() = default;
    virtual bool applyProperty(const QString &graphicId, const QString &path, const QJsonValue &value) = 0;
    virtual bool applyQualityIndicator(const QString &graphicId, const QString &quality) = 0;
    // Hands the value to the graphic's own data input; false when no such graphic is shown.
    virtual bool deliverDataInput(const QString &graphicId, const DataInput &input) = 0;
    // After a batch of values: the graphics whose look changed, once.
    virtual void graphicsChanged(const QStringList &graphicIds) = 0;
};

// The tag bindings of a window: bindings indexed by tag, so a change visits only
// the bindings of its tag, with per-tag reference counts that open and close the
// server subscriptions.
class BindingManager : public QObject
{
    Q_OBJECT
public:
    struct TagHandler
    {
        std::function<void(const QStringList &tagIds)> subscribeTags;
        std::function<void(const QStringList &tagIds)> unsubscribeTags;
        // Announces tags again without taking a reference; when unset,
        // re-announcing goes through subscribeTags.
        std::function<void(const QStringList &tagIds)> reannounceTags;
    };
    struct Options
    {
        QString bindingMode;
        QString expression;
        QString format;
    };
    struct Update
    {
        QString tagId;
        QJsonValue value;
        QString quality = QStringLiteral("good");
    };
    // `val` -> result; on an evaluation error the value itself. The engine
    // behind it compiles each expression text once.
    using Evaluator = std::function<QJsonValue(const QString &expression, const QJsonValue &val)>;

    explicit BindingManager(QObject *parent = nullptr);
    ~BindingManager() override;

    void setTagHandler(TagHandler handler) { m_tagHandler = std::move(handler); }
    void setGraphicAccess(BindingGraphicAccess *access) { m_access = access; }
    BindingGraphicAccess *graphicAccess() const { return m_access; }
    void setEvaluator(Evaluator evaluator) { m_evaluate = std::move(evaluator); }
    // Listens to "tagValueChanged" ahead of the page's bridge; nullptr stops listening.
    void setEventBus(DataEventBus *bus);

    void bind(const QString &graphicId, const QString &tagId, const QString &tagName, const QStringList &paths,
              const Options &options = {});
    void unbind(const QString &graphicId, const std::optional<QString> &tagId = std::nullopt,
                const std::optional<QString> &propertyPath = std::nullopt);
    void unbindAll();
    void resyncTagSubscriptions();
    // The page's plain tag bindings (those without scripts: the bridge runs those).
    void bindPage(const PageDataSourceGroup &group);

    void handleDataUpdate(const QString &tagId, const QJsonValue &value, const QString &quality);
    // Applies every update, then asks for one repaint of all graphics touched.
    void handleBatchUpdate(const std::vector<Update> &updates);
    // Hands the graphics touched since the last flush to the access, once.
    void flush();

    std::vector<TagBinding> getGraphicBindings(const QString &graphicId) const;
    std::vector<TagBinding> getBindingsByTagId(const QString &tagId) const;
    bool hasBinding(const QString &graphicId) const { return m_byGraphic.contains(graphicId); }
    QStringList getBoundTagIds(const QString &graphicId) const;
    QStringList boundGraphicIds() const { return m_graphicOrder; }
    int referenceCount(const QString &tagId) const;

    QJsonValue convert(const TagBinding &binding, const QJsonValue &value) const;
    static QString formatValue(const QJsonValue &value, const QString &format);
    // The data input for a value on `propertyPath`: "config.customProps.x" sets
    // property x, "config.style.x" sets style x, any other path has no action.
    static DataInput dataInputPayload(const QString &tagId, const QString &propertyPath, const QJsonValue &value,
                                      const QString &quality);

private:
    struct Entry;
    using EntryPtr = std::shared_ptr<Entry>;

    void apply(Entry &entry, const QJsonValue &value, const QString &quality);
    void release(const EntryPtr &entry, QStringList &unsubscribed);
    void touch(const QString &graphicId);

    TagHandler m_tagHandler;
    BindingGraphicAccess *m_access = nullptr;
    Evaluator m_evaluate;
    DataEventBus::Remover m_removeListener;
    QHash<QString, std::vector<EntryPtr>> m_byGraphic;
    QStringList m_graphicOrder;
    QHash<QString, std::vector<EntryPtr>> m_byTag;
    QStringList m_touched;
    QSet<QString> m_touchedSet;
    bool m_flushPosted = false;
};

} // namespace velmora::data
