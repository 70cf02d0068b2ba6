/*
 * Turns three sections of the configuration into JSON text and back, and compares or resets the
 * `ui` section against a fixed set of values. An import runs in stages: parse the text, check
 * member kinds section by section, check limits that depend on one another, then store and
 * publish. Nothing reaches the store until the checks have passed, so a refused text leaves the
 * settings as they were. Import and reset both announce their changes on the event bus through
 * publishSection(), using what the store holds afterwards.
 */
#include "editor/settings/config_transfer.h"

#include "core/graphics/editor_events.h"
#include "core/graphics/event_bus.h"
#include "editor/settings/layout_settings.h"
#include "stores/config_store.h"
#include "core/i18n/message_catalog.h"

#include <QJsonDocument>

namespace velmora {
namespace {

// The member names of uiDefaults() in the order they are listed.
const QStringList kUiDefaultOrder = {
    QStringLiteral("showToolbar"),     QStringLiteral("showPropertyPanel"),  QStringLiteral("showLayerPanel"),
    QStringLiteral("theme"),           QStringLiteral("language"),           QStringLiteral("leftPanelWidth"),
    QStringLiteral("rightPanelWidth"), QStringLiteral("leftPanelCollapsed"), QStringLiteral("rightPanelCollapsed"),
    QStringLiteral("minPanelWidth"),   QStringLiteral("maxPanelWidth"),      QStringLiteral("collapsedPanelWidth"),
};

// JSON has a single number type, so 280 and 280.5 count as the same kind; against a string
// default, 5 is refused.
bool sameKind(const QJsonValue &value, const QJsonValue &defaultValue)
{
    if (defaultValue.isNull()) // positions: null means "the default corner"
        return value.isNull() || value.isDouble();
    return value.type() == defaultValue.type();
}

// Known members must keep the kind of value the program reads from them.
Status checkSection(const QString &section, const QJsonObject &members)
{
    const QJsonObject defaults = ConfigStore::defaultConfig().value(section).toObject();
    for (auto it = members.begin(); it != members.end(); ++it) {
        // Members the defaults do not name pass unchecked. The first mismatch ends the check and
        // is reported with its section, as in "ui.theme".
        if (defaults.contains(it.key()) && !sameKind(it.value(), defaults.value(it.key())))
            return Status::failure(msg(QStringLiteral("settings.invalidMember"))
                                       .replace(QStringLiteral("{member}"), section + QLatin1Char('.') + it.key()));
    }
    return {};
}

// A section as importing leaves it: the imported members over the defaults.
QJsonObject mergedOverDefaults(const QString &section, const QJsonObject &sections)
{
    // A limit can be imported without its counterpart, and the cross-checks in importText() need
    // both, so the default fills the gap. The merge is one level deep: an imported nested object
    // replaces the default one whole.
    QJsonObject merged = ConfigStore::defaultConfig().value(section).toObject();
    const QJsonObject imported = sections.value(section).toObject();
    for (auto it = imported.begin(); it != imported.end(); ++it)
        merged.insert(it.key(), it.value());
    return merged;
}

} // namespace

// importText() checks and publishes in this order, so with two bad sections the failure names the
// earlier one here.
const QStringList ConfigTransfer::SECTIONS = {QStringLiteral("ui"), QStringLiteral("tools"), QStringLiteral("canvas")};

QString ConfigTransfer::exportText() const
{
    const QJsonObject record{{QStringLiteral("ui"), m_config.ui()},
                             {QStringLiteral("tools"), m_config.tools()},
                             {QStringLiteral("canvas"), m_config.canvas()}};
    // QJsonObject keeps its keys sorted, so the text lists canvas, tools, ui whatever the order
    // above.
    return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Indented));
}

Status ConfigTransfer::importText(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return Status::failure(error.errorString());
    // Text such as [1, 2] parses without an error but has no sections to look up.
    if (!doc.isObject())
        return Status::failure(msg(QStringLiteral("settings.notAnObject")));

    const QJsonObject record = doc.object();
    QJsonObject sections;
    for (const QString &section : SECTIONS) {
        if (!record.contains(section))
            continue;
        // A section that is present but null fails here; it is not treated as absent.
        if (!record.value(section).isObject())
            return Status::failure(
                msg(QStringLiteral("settings.invalidSection")).replace(QStringLiteral("{section}"), section));
        const Status checked = checkSection(section, record.value(section).toObject());
        if (!checked)
            return checked;
        sections.insert(section, record.value(section));
    }
    // Bare members without their section, such as {"theme": "dark"}, end here. {"ui": {}} goes on,
    // because an empty section still counts as present.
    if (sections.isEmpty())
        return Status::failure(msg(QStringLiteral("settings.noSections")));

    if (sections.contains(QStringLiteral("ui"))) {
        // The panels clamp their widths between these limits: limits that
        // cross would leave them no valid width.
        const QString broken =
            LayoutSettings::fromUi(mergedOverDefaults(QStringLiteral("ui"), sections)).firstBrokenRule();
        if (!broken.isEmpty())
            return Status::failure(msg(broken));
    }

    if (sections.contains(QStringLiteral("canvas"))) {
        const QJsonObject canvas = mergedOverDefaults(QStringLiteral("canvas"), sections);
        // Equal limits are refused too: 1 and 1 fail, 0.5 and 4 pass.
        if (canvas.value(QStringLiteral("scaleMin")).toDouble() >= canvas.value(QStringLiteral("scaleMax")).toDouble())
            return Status::failure(msg(QStringLiteral("settings.minZoomMustBeLessThanMax")));
    }

    const Status stored = m_config.importConfig(sections);
    for (const QString &section : SECTIONS) {
        // Read back from the store, so listeners get the section as it now stands and not just the
        // pasted members.
        if (sections.contains(section))
            publishSection(section, m_config.exportConfig().value(section).toObject());
    }
    return stored;
}

QJsonObject ConfigTransfer::uiDefaults()
{
    // The left width of 280 and the collapsed width of 48 differ from the 220 and 16 in
    // LayoutSettings, so after a reset on the layout tab differingUiMembers() names those two
    // widths.
    return {{QStringLiteral("showToolbar"), true},
            {QStringLiteral("showPropertyPanel"), true},
            {QStringLiteral("showLayerPanel"), true},
            {QStringLiteral("theme"), QStringLiteral("dark")},
            {QStringLiteral("language"), QStringLiteral("zh-CN")},
            {QStringLiteral("leftPanelWidth"), 280},
            {QStringLiteral("rightPanelWidth"), 320},
            {QStringLiteral("leftPanelCollapsed"), false},
            {QStringLiteral("rightPanelCollapsed"), false},
            {QStringLiteral("minPanelWidth"), 200},
            {QStringLiteral("maxPanelWidth"), 600},
            {QStringLiteral("collapsedPanelWidth"), 48}};
}

QStringList ConfigTransfer::differingUiMembers() const
{
    const QJsonObject defaults = uiDefaults();
    const QJsonObject ui = m_config.ui();
    QStringList differing;
    for (const QString &member : kUiDefaultOrder) {
        // A member absent from the store reads as undefined and counts as differing. Names outside
        // kUiDefaultOrder are not compared, so a member added to uiDefaults() has to be added
        // there as well.
        if (ui.value(member) != defaults.value(member))
            differing.append(member);
    }
    return differing;
}

Status ConfigTransfer::resetUi()
{
    // Written without asking firstBrokenRule(), which these values satisfy: 48 < 200 < 600, with
    // 280 and 320 between the limits. Changed defaults must keep to that.
    const Status stored = m_config.updateUIConfig(uiDefaults());
    publishSection(QStringLiteral("ui"), m_config.ui());
    m_bus.emitEvent(EditorCommands::RESET_PANEL_LAYOUT);
    return stored;
}

void ConfigTransfer::publishSection(const QString &section, const QJsonObject &config)
{
    // Listeners tell the sections apart by `type`; the JSON object becomes a QVariantMap because
    // the bus carries QVariant payloads.
    m_bus.emitEvent(EditorCommands::CONFIG_CHANGED,
                    QVariantMap{{QStringLiteral("type"), section}, {QStringLiteral("config"), config.toVariantMap()}});
}

} // namespace velmora
