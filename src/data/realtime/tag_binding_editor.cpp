/*
 * Edits the tag bindings held in a graphic's custom properties, either as flat members or as
 * entries of the "tags" array, depending on the mode. An edit works on a copy of the stored
 * properties and hands it to commit(), which stores it and then runs the change callback. Removing
 * and clearing array entries go through mutateTags(), while addVariable() builds its entry from
 * bindingRecord() and, for styled lists, seriesStyle().
 */
#include "data/realtime/tag_binding_editor.h"

namespace velmora::realtime {

namespace {
const char *const FLAT_MEMBERS[] = {"projectId", "deviceId", "deviceCode", "deviceName", "tagId", "tagName"};
} // namespace

TagBindingEditor::TagBindingEditor(QString projectId, QJsonObject customProps, Options options,
                                   ChangeCallback onChange) :
    m_projectId(std::move(projectId)),
    m_props(std::move(customProps)),
    m_options(std::move(options)),
    m_onChange(std::move(onChange))
{
}

QJsonObject TagBindingEditor::current() const
{
    if (m_options.mode == Mode::Flat)
        return m_props;
    // An empty or absent list yields an empty object, because at(0) out of range gives an
    // undefined value.
    return tags().at(0).toObject();
}

QJsonObject TagBindingEditor::bindingRecord(const DeviceTagRef &v) const
{
    QJsonObject record{{QStringLiteral("projectId"), m_projectId},
                       {QStringLiteral("deviceId"), v.deviceId},
                       {QStringLiteral("deviceCode"), v.deviceCode},
                       {QStringLiteral("deviceName"), v.deviceName},
                       {QStringLiteral("tagId"), v.tagId},
                       {QStringLiteral("tagName"), v.tagName},
                       {QStringLiteral("dataType"), v.dataType.isEmpty() ? QStringLiteral("float") : v.dataType}};
    // Extra members go in last, so one with the same name as a standard member replaces it.
    if (m_options.extraFields) {
        const QJsonObject extra = m_options.extraFields(v);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            record.insert(it.key(), it.value());
    }
    return record;
}

QJsonObject TagBindingEditor::seriesStyle(int colourIndex)
{
    // The double modulo brings negative indexes into range: 9 gives 1, and -1 gives -1 + 8 = 7.
    // The 8 must not exceed the palette size, or at() would read past its end.
    const QString colour = TREND_PALETTE.at(((colourIndex % 8) + 8) % 8);
    return QJsonObject{
        {QStringLiteral("color"), colour},
        {QStringLiteral("lineStyle"),
         QJsonObject{{QStringLiteral("width"), 3}, {QStringLiteral("type"), QStringLiteral("solid")}}},
        {QStringLiteral("symbolSize"), 5},
        {QStringLiteral("label"), QJsonObject{{QStringLiteral("show"), false},
                                              {QStringLiteral("fontSize"), 12},
                                              {QStringLiteral("color"), QStringLiteral("#ffffff")},
                                              {QStringLiteral("position"), QStringLiteral("top")}}},
        {QStringLiteral("areaStyle"), QJsonObject{{QStringLiteral("show"), true},
                                                  {QStringLiteral("color"), colour},
                                                  {QStringLiteral("opacity"), 0.3}}},
    };
}

void TagBindingEditor::addVariable(const DeviceTagRef &variable)
{
    QJsonObject props = m_props;
    const QJsonObject record = bindingRecord(variable);
    switch (m_options.mode) {
    case Mode::Flat:
        // Members are merged one by one, so properties unrelated to the binding survive.
        for (auto it = record.begin(); it != record.end(); ++it)
            props.insert(it.key(), it.value());
        break;
    case Mode::ArraySingle:
        props.insert(QStringLiteral("tags"), QJsonArray{record});
        break;
    case Mode::List: {
        QJsonArray list = props.value(QLatin1String("tags")).toArray();
        // A tag already listed ends the call before commit(), so the properties stay as they are
        // and the callback doesn't run.
        for (const QJsonValue &existing : list) {
            if (existing.toObject().value(QLatin1String("tagId")).toString() == variable.tagId)
                return;
        }
        QJsonObject entry = record;
        // The size is read before appending, so the first entry gets colour 0 and the ninth, with
        // index 8, gets colour 0 again.
        if (m_options.withStyle)
            entry.insert(QStringLiteral("style"), seriesStyle(int(list.size())));
        list.append(entry);
        props.insert(QStringLiteral("tags"), list);
        break;
    }
    }
    commit(std::move(props));
}

void TagBindingEditor::removeTag(int index)
{
    // An index out of range leaves the list as it was, though mutateTags() still commits and the
    // callback runs.
    mutateTags([index](QJsonArray &list) {
        if (index >= 0 && index < list.size())
            list.removeAt(index);
    });
}

void TagBindingEditor::clearTag()
{
    mutateTags([](QJsonArray &list) { list = QJsonArray(); });
}

void TagBindingEditor::clearBind()
{
    QJsonObject props = m_props;
    // Members are blanked, not removed, and the "tags" array is left alone.
    for (const char *member : FLAT_MEMBERS)
        props.insert(QLatin1String(member), QString());
    props.insert(QStringLiteral("dataType"), QStringLiteral("float"));
    commit(std::move(props));
}

void TagBindingEditor::mutateTags(const std::function<void(QJsonArray &)> &mutate)
{
    QJsonObject props = m_props;
    QJsonArray list = props.value(QLatin1String("tags")).toArray();
    mutate(list);
    // The list is a copy, so changes made by mutate take effect only once it is inserted back.
    props.insert(QStringLiteral("tags"), list);
    commit(std::move(props));
}

QString TagBindingEditor::bindLabel(const QJsonObject &binding)
{
    const QString tagName = binding.value(QLatin1String("tagName")).toString();
    const QString tag = tagName.isEmpty() ? binding.value(QLatin1String("tagId")).toString() : tagName;
    const QString deviceName = binding.value(QLatin1String("deviceName")).toString();
    const QString device = deviceName.isEmpty() ? binding.value(QLatin1String("deviceCode")).toString() : deviceName;
    // Device "Pump" and tag "Speed" give "Pump.Speed"; without any device text the label is the
    // tag alone.
    return device.isEmpty() ? tag : device + QLatin1Char('.') + tag;
}

void TagBindingEditor::commit(QJsonObject props)
{
    // Stored before the callback runs, so a callback that reads customProps() gets the new state.
    m_props = std::move(props);
    if (m_onChange)
        m_onChange(m_props);
}

} // namespace velmora::realtime
