/*
 * Routes tag values to the graphic properties bound to them. A value from the event bus or a batch
 * goes through handleDataUpdate() to apply(), which converts it, hands it to the page access and
 * marks the graphic as touched. flush() then reports the touched graphics in one call: queued
 * after bus events, direct after a batch. Each binding is one shared entry in two indexes, by
 * graphic and by tag, which must change together. The first entry of a tag subscribes it, and
 * removing the last one unsubscribes it.
 */
#include "data/binding/binding_manager.h"

#include "core/base/js_number.h"
#include "data/manager/page_data_source_group.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaObject>
#include <QRegularExpression>

#include <cmath>

namespace velmora::data {

// Shared by the graphic and the tag index, so a binding replaced in place is seen through both.
struct BindingManager::Entry
{
    TagBinding binding;
    bool pathReported = false;
};

namespace {

const QString kGood = QStringLiteral("good");
const QString kCustomProps = QStringLiteral("config.customProps.");
const QString kStyle = QStringLiteral("config.style.");

// Follows JavaScript text conversion. Null items of an array become empty, so [1, null, 2] gives
// "1,,2", and nested arrays are flattened by the recursion: [1, [2, 3]] gives "1,2,3".
QString textOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Undefined:
        return QStringLiteral("undefined");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return js::numberToString(value.toDouble());
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QStringList parts;
        for (const QJsonValue &item : value.toArray())
            parts << (item.isNull() || item.isUndefined() ? QString() : textOf(item));
        return parts.join(QLatin1Char(','));
    }
    case QJsonValue::Object:
        return QStringLiteral("[object Object]");
    }
    return {};
}

} // namespace

BindingManager::BindingManager(QObject *parent) : QObject(parent) {}

BindingManager::~BindingManager()
{
    // The listener captures `this`, so it has to leave the bus before the manager is gone.
    setEventBus(nullptr);
}

void BindingManager::setEventBus(DataEventBus *bus)
{
    // The old listener goes first, or values could arrive twice. With a null bus the manager just
    // stays disconnected.
    if (m_removeListener)
        m_removeListener();
    m_removeListener = {};
    if (!bus)
        return;
    // Ahead of the page's bridge, which runs the same change's scripts after it.
    m_removeListener = bus->on(
        data_events::TAG_VALUE_CHANGED,
        [this](const DataEvent &event) {
            // An event carries either a typed change or loose JSON fields; the typed change wins
            // when present.
            const TagChange change = event.change ? *event.change : TagChange{};
            const QJsonObject fields = event.change ? QJsonObject() : event.fields;
            const QString tagId = event.change ? change.tagId : fields.value(QLatin1String("tagId")).toString();
            const QJsonValue value = event.change ? change.value : fields.value(QLatin1String("value"));
            if (tagId.isEmpty() || value.isUndefined())
                return;
            QString quality = event.change ? change.quality : fields.value(QLatin1String("quality")).toString();
            handleDataUpdate(tagId, value, quality.isEmpty() ? kGood : quality);
            // One flush is posted for all values that arrive before the event loop gets to it, so
            // a burst of changes leads to a single graphicsChanged().
            if (!m_touched.isEmpty() && !m_flushPosted) {
                m_flushPosted = true;
                QMetaObject::invokeMethod(this, &BindingManager::flush, Qt::QueuedConnection);
            }
        },
        DataListenerOptions{100, false});
}

// Makes one entry per path; graphic, tag and path together identify it. An empty mode becomes
// "simple", and an empty graphic or tag id binds nothing.
void BindingManager::bind(const QString &graphicId, const QString &tagId, const QString &tagName,
                          const QStringList &paths, const Options &options)
{
    if (graphicId.isEmpty() || tagId.isEmpty())
        return;
    for (const QString &path : paths) {
        TagBinding binding{graphicId,
                           tagId,
                           tagName,
                           path,
                           options.bindingMode.isEmpty() ? QStringLiteral("simple") : options.bindingMode,
                           options.expression,
                           options.format};
        std::vector<EntryPtr> &own = m_byGraphic[graphicId];
        // Entries are dropped when they empty, so an empty one is a new graphic.
        if (own.empty())
            m_graphicOrder << graphicId;
        const auto same = std::find_if(own.begin(), own.end(), [&](const EntryPtr &e) {
            return e->binding.tagId == tagId && e->binding.propertyPath == path;
        });
        // Binding the same three again updates mode, expression and format in place and allows the
        // write warning once more. The tag is already subscribed, so the handler isn't called.
        if (same != own.end()) {
            (*same)->binding = std::move(binding);
            (*same)->pathReported = false;
            continue;
        }
        auto entry = std::make_shared<Entry>(Entry{std::move(binding)});
        own.push_back(entry);
        std::vector<EntryPtr> &ofTag = m_byTag[tagId];
        ofTag.push_back(entry);
        // Only a tag's first entry subscribes: with two graphics on one tag the handler hears of
        // it once, and referenceCount() is 2.
        if (ofTag.size() == 1 && m_tagHandler.subscribeTags)
            m_tagHandler.subscribeTags({tagId});
    }
}

// Takes the entry out of the tag index only; the caller removes it from the graphic's list. Tags
// left without entries are collected in `unsubscribed`, so that the handler can be told once at
// the end.
void BindingManager::release(const EntryPtr &entry, QStringList &unsubscribed)
{
    const QString tagId = entry->binding.tagId;
    const auto it = m_byTag.find(tagId);
    if (it == m_byTag.end())
        return;
    std::erase(*it, entry);
    if (it->empty()) {
        m_byTag.erase(it);
        unsubscribed << tagId;
    }
}

// Without a tag id all bindings of the graphic go, and `propertyPath` is then ignored. With a tag
// id alone, all paths bound to that tag go.
void BindingManager::unbind(const QString &graphicId, const std::optional<QString> &tagId,
                            const std::optional<QString> &propertyPath)
{
    const auto own = m_byGraphic.find(graphicId);
    if (own == m_byGraphic.end())
        return;
    QStringList unsubscribed;
    // The predicate also releases the entry from the tag index. That works because it is called
    // exactly once per element.
    std::erase_if(*own, [&](const EntryPtr &e) {
        const bool match = (!tagId || e->binding.tagId == *tagId)
                           && (!tagId || !propertyPath || e->binding.propertyPath == *propertyPath);
        if (match)
            release(e, unsubscribed);
        return match;
    });
    if (own->empty()) {
        // An emptied list must not stay behind: bind() takes an empty list for a new graphic and
        // would add the id to m_graphicOrder a second time.
        m_byGraphic.erase(own);
        m_graphicOrder.removeOne(graphicId);
    }
    if (!unsubscribed.isEmpty() && m_tagHandler.unsubscribeTags)
        m_tagHandler.unsubscribeTags(unsubscribed);
}

void BindingManager::unbindAll()
{
    const QStringList tags = m_byTag.keys();
    if (!tags.isEmpty() && m_tagHandler.unsubscribeTags)
        m_tagHandler.unsubscribeTags(tags);
    m_byTag.clear();
    m_byGraphic.clear();
    m_graphicOrder.clear();
}

// Announces the bound tags to the handler again without changing any binding. reannounceTags is
// preferred, with subscribeTags as the fallback.
void BindingManager::resyncTagSubscriptions()
{
    const QStringList tags = m_byTag.keys();
    if (tags.isEmpty())
        return;
    // A counting handler would keep every tag one reference too many, subscribed forever.
    if (m_tagHandler.reannounceTags)
        m_tagHandler.reannounceTags(tags);
    else if (m_tagHandler.subscribeTags)
        m_tagHandler.subscribeTags(tags);
}

// Adds to the bindings already there and doesn't clear them first. Records with a script are left
// out, and the tag id also serves as the tag name.
void BindingManager::bindPage(const PageDataSourceGroup &group)
{
    for (const GraphicBindingRecord &record : group.graphicBindings) {
        if (record.tagId.isEmpty() || record.hasScript())
            continue;
        const QString path = record.propertyPath.isEmpty() ? QStringLiteral("config.customProps.text")
                                                           : record.propertyPath;
        bind(record.graphicId, record.tagId, record.tagId, {path});
    }
}

// Values that arrive without a page access or for an unbound tag are dropped, not kept for later.
void BindingManager::handleDataUpdate(const QString &tagId, const QJsonValue &value, const QString &quality)
{
    if (!m_access)
        return;
    const auto it = m_byTag.constFind(tagId);
    if (it == m_byTag.constEnd())
        return;
    // The access never binds or unbinds, so the list stays as it is while we walk it.
    for (const EntryPtr &entry : *it)
        apply(*entry, value, quality);
}

// Flushes once after the last update, so three values for the same graphic report its id once. A
// flush posted earlier then finds nothing to do.
void BindingManager::handleBatchUpdate(const std::vector<Update> &updates)
{
    for (const Update &u : updates)
        handleDataUpdate(u.tagId, u.value, u.quality.isEmpty() ? kGood : u.quality);
    flush();
}

void BindingManager::flush()
{
    // Reset before the early return; if it stayed set, later events would never post a flush
    // again.
    m_flushPosted = false;
    if (m_touched.isEmpty() || !m_access)
        return;
    // The list is emptied before the call, so graphics touched during graphicsChanged() are
    // collected for the next flush and not lost.
    const QStringList ids = std::exchange(m_touched, {});
    m_touchedSet.clear();
    m_access->graphicsChanged(ids);
}

// The set answers whether the id is already noted; the list keeps the order of first touch.
void BindingManager::touch(const QString &graphicId)
{
    if (!m_touchedSet.contains(graphicId)) {
        m_touchedSet.insert(graphicId);
        m_touched << graphicId;
    }
}

// Tries the graphic's data input first and falls back to writing the property directly. The input
// carries the quality itself, so the separate quality indicator is used only in the fallback, and
// only when the quality isn't good.
void BindingManager::apply(Entry &entry, const QJsonValue &value, const QString &quality)
{
    const TagBinding &b = entry.binding;
    const QJsonValue converted = convert(b, value);
    const DataInput input = dataInputPayload(b.tagId, b.propertyPath, converted, quality);
    bool written = false;
    if (m_access->deliverDataInput(b.graphicId, input)) {
        written = true;
        // An input without actions means the path is neither a custom property nor a style, so the
        // property still has to be written here.
        if (input.actions.empty() && !m_access->applyProperty(b.graphicId, b.propertyPath, converted)
            && !entry.pathReported) {
            // Once per binding: a value stream must not flood the log.
            entry.pathReported = true;
            qWarning().noquote() << "[BindingManager] cannot write property" << b.propertyPath << "of graphic"
                                 << b.graphicId;
        }
    } else if (m_access->applyProperty(b.graphicId, b.propertyPath, converted)) {
        written = true;
        if (quality != kGood)
            m_access->applyQualityIndicator(b.graphicId, quality);
    }
    // A graphic that left the page is dropped quietly.
    if (written)
        touch(b.graphicId);
}

// The expression runs before the format, because formatting turns the value into text. Without the
// "expression" mode, an expression text or an evaluator, the raw value goes on.
QJsonValue BindingManager::convert(const TagBinding &binding, const QJsonValue &value) const
{
    QJsonValue out = value;
    if (binding.bindingMode == QLatin1String("expression") && !binding.expression.isEmpty() && m_evaluate)
        out = m_evaluate(binding.expression, value);
    if (!binding.format.isEmpty())
        out = formatValue(out, binding.format);
    return out;
}

// Formats apply to numbers only; other values become plain text whatever the format. "currency"
// turns 3.5 into "¥3.50" and "percent" turns 0.256 into "25.6%".
QString BindingManager::formatValue(const QJsonValue &value, const QString &format)
{
    if (!value.isDouble())
        return textOf(value);
    const double x = value.toDouble();
    if (format == QLatin1String("currency"))
        return QStringLiteral("¥") + js::toFixed(x, 2);
    if (format == QLatin1String("percent"))
        return js::toFixed(x * 100, 1) + QLatin1Char('%');
    static const QRegularExpression decimals(QStringLiteral("^decimal_(\\d{1,2})$"));
    // "decimal_2" turns 3.14159 into "3.14". More than 20 places, such as "decimal_25", is treated
    // like an unknown format and gives the plain number text.
    if (const auto m = decimals.match(format); m.hasMatch() && m.captured(1).toInt() <= 20)
        return js::toFixed(x, m.captured(1).toInt());
    return js::numberToString(x);
}

// Turns the path into an action for the graphic: "config.customProps.text" becomes setProperty on
// "text", "config.style.color" becomes setStyle on "color". Other paths, and a bare prefix with no
// name after it, give no action, which apply() takes as a sign to write the property itself.
DataInput BindingManager::dataInputPayload(const QString &tagId, const QString &propertyPath, const QJsonValue &value,
                                           const QString &quality)
{
    DataInput input;
    input.source = QStringLiteral("binding:") + tagId;
    input.value = value;
    input.quality = quality;
    if (propertyPath.startsWith(kCustomProps) && propertyPath.size() > kCustomProps.size())
        input.actions.push_back({QStringLiteral("setProperty"), propertyPath.mid(kCustomProps.size()), value});
    else if (propertyPath.startsWith(kStyle) && propertyPath.size() > kStyle.size())
        input.actions.push_back({QStringLiteral("setStyle"), propertyPath.mid(kStyle.size()), value});
    return input;
}

// Returns copies, so the caller may unbind while walking them. value() is used because looking up
// an unknown graphic with it adds no empty list to the index.
std::vector<TagBinding> BindingManager::getGraphicBindings(const QString &graphicId) const
{
    std::vector<TagBinding> out;
    for (const EntryPtr &e : m_byGraphic.value(graphicId))
        out.push_back(e->binding);
    return out;
}

std::vector<TagBinding> BindingManager::getBindingsByTagId(const QString &tagId) const
{
    std::vector<TagBinding> out;
    for (const EntryPtr &e : m_byTag.value(tagId))
        out.push_back(e->binding);
    return out;
}

// Lists each tag once, in the order of binding, even when several paths use it.
QStringList BindingManager::getBoundTagIds(const QString &graphicId) const
{
    QStringList tags;
    for (const EntryPtr &e : m_byGraphic.value(graphicId)) {
        if (!tags.contains(e->binding.tagId))
            tags << e->binding.tagId;
    }
    return tags;
}

// Counts entries, not graphics: one graphic with two paths on the tag counts as 2, an unbound tag
// as 0.
int BindingManager::referenceCount(const QString &tagId) const
{
    return int(m_byTag.value(tagId).size());
}

} // namespace velmora::data
