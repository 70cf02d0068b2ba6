/*
 * Turns panel descriptions into JSON, default values, titled groups and option lists. A schema is
 * the common input: its fields are written out, searched, collected into defaults or sorted into
 * groups. Text and options are resolved through functions passed in by the caller, with fallbacks
 * when these are unset or answer nothing.
 */
#include "core/graphics/panel_schema.h"

#include <algorithm>

namespace velmora {

QJsonObject FieldOption::toJSON() const
{
    QJsonObject out{{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
    if (!labelKey.isEmpty())
        out.insert(QStringLiteral("labelKey"), labelKey);
    return out;
}

// Name, label and type are written unconditionally, while the other members appear only when set.
QJsonObject PanelField::toJSON() const
{
    QJsonObject out{{QStringLiteral("name"), name}, {QStringLiteral("label"), label}, {QStringLiteral("type"), type}};
    auto put = [&out](const char *key, const QString &value) {
        if (!value.isEmpty())
            out.insert(QLatin1String(key), value);
    };
    put("labelKey", labelKey);
    put("group", group);
    put("groupKey", groupKey);
    put("placeholder", placeholder);
    // The test is for presence, not truth: a default of false or 0 is still written. The same
    // holds for dataBindable and the numeric limits below.
    if (defaultValue)
        out.insert(QStringLiteral("defaultValue"), *defaultValue);
    if (dataBindable)
        out.insert(QStringLiteral("dataBindable"), *dataBindable);
    if (!options.empty()) {
        QJsonArray list;
        for (const FieldOption &option : options)
            list.append(option.toJSON());
        out.insert(QStringLiteral("options"), list);
    }
    // Only the provider's name can be stored; its function is left out of the record.
    put("optionsProvider", optionsProvider.name);
    if (min)
        out.insert(QStringLiteral("min"), *min);
    if (max)
        out.insert(QStringLiteral("max"), *max);
    if (step)
        out.insert(QStringLiteral("step"), *step);
    if (!followSystem.isEmpty())
        out.insert(QStringLiteral("followSystem"), followSystem);
    if (required)
        out.insert(QStringLiteral("required"), true);
    return out;
}

// Answers the first field with that name, or null. The pointer refers into this schema and is
// valid only while its fields stay in place.
const PanelField *PanelSchema::field(const QString &fieldName) const
{
    for (const PanelField &f : fields) {
        if (f.name == fieldName)
            return &f;
    }
    return nullptr;
}

QJsonObject PanelSchema::toJSON() const
{
    QJsonArray list;
    for (const PanelField &f : fields)
        list.append(f.toJSON());
    return {{QStringLiteral("name"), name},
            {QStringLiteral("layout"), layout},
            {QStringLiteral("columns"), columns},
            {QStringLiteral("propsPath"), propsPath},
            {QStringLiteral("fields"), list}};
}

// Fields without a default are left out rather than set to null. If two fields share a name, the
// later default wins.
QJsonObject buildDefaultsFromSchema(const PanelSchema &schema)
{
    QJsonObject defaults;
    for (const PanelField &f : schema.fields) {
        if (f.defaultValue)
            defaults.insert(f.name, *f.defaultValue);
    }
    return defaults;
}

// An empty translation counts as missing, so the fallback is used for an unset lookup, an empty
// key or an empty answer.
QString translatedOr(const MessageLookup &lookup, const QString &key, const QString &fallback)
{
    if (!key.isEmpty() && lookup) {
        const QString text = lookup(key);
        if (!text.isEmpty())
            return text;
    }
    return fallback;
}

// Tries the group key, then "plugins.groups." plus the group name, then the bare name. The inner
// call is evaluated first, so the second lookup runs even when the first key has a translation.
QString panelGroupTitle(const QString &group, const QString &groupKey, const MessageLookup &lookup)
{
    return translatedOr(lookup, groupKey,
                        translatedOr(lookup, group.isEmpty() ? QString() : QLatin1String("plugins.groups.") + group,
                                     group));
}

// Groups keep the order in which they first appear. Fields a (G1), b (no group), c (G2), d (G1)
// give G1 with a and d, G2 with c, then b in an untitled group. The groups point at the schema's
// fields, so the schema must outlive them.
std::vector<PanelFieldGroup> groupPanelFields(const PanelSchema &schema)
{
    std::vector<PanelFieldGroup> groups;
    PanelFieldGroup ungrouped;
    for (const PanelField &f : schema.fields) {
        if (f.group.isEmpty()) {
            ungrouped.fields.push_back(&f);
            continue;
        }
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const PanelFieldGroup &g) { return g.group == f.group; });
        if (it == groups.end()) {
            groups.push_back({f.group, f.groupKey, {}});
            // push_back may have moved the storage, so the iterator is taken afresh.
            it = groups.end() - 1;
        }
        // A later field can supply the key if the first one of its group had none.
        if (it->groupKey.isEmpty())
            it->groupKey = f.groupKey;
        it->fields.push_back(&f);
    }
    if (!ungrouped.fields.empty())
        groups.push_back(std::move(ungrouped));
    return groups;
}

std::vector<FieldOption> resolveFieldOptions(const PanelField &field, const OptionSources &sources)
{
    std::vector<FieldOption> provided;
    // A provider function takes precedence over the name; if it answers an empty list, the page
    // names are not tried and the field's own options are used.
    if (field.optionsProvider.function) {
        provided = field.optionsProvider.function();
    } else if (field.optionsProvider.name == QLatin1String("pageStore.pages") && sources.pageNames) {
        for (const QString &page : sources.pageNames())
            provided.push_back({page, page, {}});
    }
    // Any other provider name answers nothing, which leaves the field's own options.
    return provided.empty() ? field.options : provided;
}

} // namespace velmora
