#pragma once

#include "data/realtime/device_tag_catalog.h"

#include <QJsonObject>

#include <functional>

namespace velmora::realtime {

// Editing a graphic's tag bindings in its customProps (`useTagBinding`).
// Every change produces the new customProps and reports it through the change callback (the component's emit).
class TagBindingEditor
{
public:
    enum class Mode { Flat, ArraySingle, List };
    static inline const QStringList TREND_PALETTE{QStringLiteral("#4dabf7"), QStringLiteral("#51cf66"),
                                                  QStringLiteral("#ff922b"), QStringLiteral("#f06595"),
                                                  QStringLiteral("#845ef7"), QStringLiteral("#22b8cf"),
                                                  QStringLiteral("#ffd43b"), QStringLiteral("#ff6b6b")};

    struct Options
    {
        Mode mode = Mode::Flat;
        bool withStyle = false;
        // Extra members written with a binding, from the chosen variable.
        std::function<QJsonObject(const DeviceTagRef &)> extraFields;
    };
    using ChangeCallback = std::function<void(const QJsonObject &customProps)>;

    TagBindingEditor(QString projectId, QJsonObject customProps, Options options, ChangeCallback onChange);

    const QString &projectId() const { return m_projectId; }
    const QJsonObject &customProps() const { return m_props; }
    QJsonArray tags() const { return m_props.value(QLatin1String("tags")).toArray(); }
    // The flat binding, or the first of the list.
    QJsonObject current() const;

    void addVariable(const DeviceTagRef &variable);
    void removeTag(int index);
    void clearTag();
    void clearBind();
    void mutateTags(const std::function<void(QJsonArray &)> &mutate);

    static QString bindLabel(const QJsonObject &binding);
    static QJsonObject seriesStyle(int colourIndex);

private:
    QJsonObject bindingRecord(const DeviceTagRef &variable) const;
    void commit(QJsonObject props);

    QString m_projectId;
    QJsonObject m_props;
    Options m_options;
    ChangeCallback m_onChange;
};

} // namespace velmora::realtime
