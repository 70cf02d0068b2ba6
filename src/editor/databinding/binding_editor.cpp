/*
 * Shows the binding of a single selected graphic in a form and writes the user's edits back to the
 * page. load() fills the fields from the page's binding record and the graphic's customProps, and
 * runs again when the selection, the page or the variable list changes. User edits go the other
 * way, through writeRecord() for the binding fields and writeValueMap() for the value map. Both
 * depend on m_graphicId, which load() sets, and both do nothing while m_loading is true.
 */
#include "editor/databinding/binding_editor.h"

#include "core/graphics/base_graphic.h"
#include "core/graphics/panel_schema.h"
#include "core/graphics/value_map_entries.h"
#include "core/i18n/message_catalog.h"
#include "core/page/base_page.h"
#include "core/page/page_bindings.h"
#include "data/realtime/variable_selector_model.h"
#include "editor/databinding/value_map_editor.h"
#include "stores/page_edit_state.h"

#include <QComboBox>
#include <QFormLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velmora {
namespace {

const QString kPayload = QStringLiteral("payload");

// A result that is empty or still starts with the key prefix counts as untranslated, so the
// English fallback is shown instead of a raw key.
QString text(const char *key, const char *fallback)
{
    const QString t = msg(QStringLiteral("dataBinding.") + QLatin1String(key));
    return t.isEmpty() || t.startsWith(QLatin1String("dataBinding.")) ? QString::fromUtf8(fallback) : t;
}

// Selects by stored data, not by label. A value missing from the list is appended, so a stored
// choice that is no longer offered stays visible and survives the next write; an empty value that
// is not found falls back to the first entry.
void selectData(QComboBox *box, const QString &value)
{
    int index = box->findData(value);
    if (index < 0 && !value.isEmpty()) {
        box->addItem(value, value);
        index = box->count() - 1;
    }
    box->setCurrentIndex(std::max(0, index));
}

} // namespace

BindingEditor::BindingEditor(Sources sources, QWidget *parent) :
    QWidget(parent),
    m_sources(std::move(sources)),
    m_empty(new QLabel(text("noSelection", "Select one graphic to bind it."), this)),
    m_form(new QWidget(this)),
    m_source(new QComboBox(m_form)),
    m_tag(new QComboBox(m_form)),
    m_path(new QComboBox(m_form)),
    m_mode(new QComboBox(m_form)),
    m_expression(new QLineEdit(m_form)),
    m_format(new QComboBox(m_form)),
    m_valueMap(new ValueMapEditor(m_form))
{
    setObjectName(QStringLiteral("bindingEditor"));
    m_tag->setEditable(true);
    m_path->setEditable(true);
    m_mode->addItem(QStringLiteral("simple"), QStringLiteral("simple"));
    m_mode->addItem(QStringLiteral("expression"), QStringLiteral("expression"));
    m_expression->setPlaceholderText(QStringLiteral("val * 1.8 + 32"));
    for (const char *f : {"", "number", "currency", "percent", "decimal_1", "decimal_2"})
        m_format->addItem(QLatin1String(f), QLatin1String(f));
    auto *form = new QFormLayout(m_form);
    form->addRow(text("source", "Data source"), m_source);
    form->addRow(text("variable", "Variable"), m_tag);
    form->addRow(text("property", "Property"), m_path);
    form->addRow(text("mode", "Mode"), m_mode);
    form->addRow(text("expression", "Expression"), m_expression);
    form->addRow(text("format", "Format"), m_format);
    form->addRow(m_valueMap);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_empty);
    layout->addWidget(m_form);

    // QComboBox::activated fires only for a user's choice, so the index changes made by load() do
    // not come back as writes. Text typed into the editable boxes is picked up through
    // editingFinished.
    for (QComboBox *box : {m_source, m_tag, m_path, m_mode, m_format})
        connect(box, &QComboBox::activated, this, &BindingEditor::writeRecord);
    connect(m_tag->lineEdit(), &QLineEdit::editingFinished, this, &BindingEditor::writeRecord);
    connect(m_path->lineEdit(), &QLineEdit::editingFinished, this, &BindingEditor::writeRecord);
    connect(m_expression, &QLineEdit::editingFinished, this, &BindingEditor::writeRecord);
    connect(m_valueMap, &ValueMapEditor::valueMapChanged, this, &BindingEditor::writeValueMap);
    if (m_sources.variables)
        connect(m_sources.variables, &realtime::VariableSelectorModel::groupsChanged, this, [this] { load(); });
    showSelection(nullptr);
}

void BindingEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_sources.variables && !m_sources.projectId.isEmpty())
        m_sources.variables->open(m_sources.projectId);
}

void BindingEditor::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_sources.variables)
        m_sources.variables->close();
}

void BindingEditor::showSelection(PageEditState *state)
{
    // The old page and state are disconnected first; otherwise their changes would keep reloading
    // this form after another state has taken over.
    if (m_state) {
        disconnect(&m_state->page(), nullptr, this, nullptr);
        disconnect(m_state, nullptr, this, nullptr);
    }
    m_state = state;
    if (state) {
        connect(&state->page(), &BasePage::changed, this, [this] { load(); });
        connect(state, &PageEditState::selectionChanged, this, [this] { load(); });
    }
    load();
}

void BindingEditor::fillVariables()
{
    m_tag->clear();
    m_tag->addItem(QString(), QString());
    if (!m_sources.variables)
        return;
    for (const realtime::DeviceTagGroup &group : m_sources.variables->groups()) {
        for (const realtime::DeviceTagRef &tag : group.tags)
            m_tag->addItem(QStringLiteral("%1 / %2").arg(group.deviceName, tag.tagName), tag.tagId);
    }
}

// Rebuilds the whole form from the page. With no state, no selection, several selected graphics or
// an id the page cannot find, m_graphicId becomes empty, the hint replaces the form and the write
// methods have no target.
void BindingEditor::load()
{
    const QStringList ids = m_state ? m_state->selectedGraphicIds() : QStringList();
    const GraphicPtr graphic = ids.size() == 1 ? m_state->page().findGraphicById(ids.first()) : nullptr;
    m_graphicId = graphic ? graphic->id() : QString();
    m_empty->setVisible(!graphic);
    m_form->setVisible(bool(graphic));
    if (!graphic)
        return;
    // From here until the flag is cleared the widgets hold a mix of old and new values, so a
    // signal they emit must not be written to the page.
    m_loading = true;
    const BindingRecord record = *page_bindings::bindingRecord(m_state->page(), m_graphicId);
    const QJsonObject payload = record.payload;

    m_source->clear();
    m_source->addItem(QString(), QString());
    bool tagSourceListed = false;
    if (m_sources.dataSources) {
        // Sources without a name are listed by id. A listed source of type "tag" or "websocket"
        // makes the extra device tag entry unnecessary.
        for (const auto &[id, type, name] : m_sources.dataSources()) {
            m_source->addItem(name.isEmpty() ? id : name, id);
            tagSourceListed |= type == QLatin1String("tag") || type == QLatin1String("websocket");
        }
    }
    // Device tags can be bound on any page, not only on one that declared a tag source.
    if (!tagSourceListed)
        m_source->addItem(text("deviceTags", "Device tags"), QLatin1String(BindingRecord::DEVICE_TAG_SOURCE));
    selectData(m_source, record.dataSource);
    fillVariables();
    selectData(m_tag, payload.value(QLatin1String("tagId")).toString());

    m_path->clear();
    // Without a schema for this type, the record's effective path is the sole suggestion, though
    // the box still accepts typed paths.
    const PanelSchema *schema = m_sources.schemaOf ? m_sources.schemaOf(graphic->type()) : nullptr;
    const QStringList paths = schema ? bindablePropertyPaths(*schema, record.propertyPath)
                                     : QStringList{record.effectivePropertyPath()};
    for (const QString &p : paths)
        m_path->addItem(p, p);
    selectData(m_path, record.effectivePropertyPath());
    selectData(m_mode, payload.value(QLatin1String("bindingMode")).toString(QStringLiteral("simple")));
    m_expression->setText(payload.value(QLatin1String("expression")).toString());
    m_expression->setEnabled(m_mode->currentData().toString() == QLatin1String("expression"));
    selectData(m_format, payload.value(QLatin1String("format")).toString());

    const QJsonObject props = graphic->config().value(QLatin1String("customProps")).toObject();
    // The graphic's own tagId property takes precedence; the binding payload's tagId is used when
    // that property is absent or not a string.
    const QString tagId =
        props.value(QLatin1String("tagId")).toString(payload.value(QLatin1String("tagId")).toString());
    m_valueMap->setTargets(value_map::targetOptionsFor(graphic->type()));
    m_valueMap->setTagId(tagId);
    m_valueMap->setValueMap(props.value(QLatin1String("valueMap")).toArray());
    m_loading = false;
}

void BindingEditor::writeRecord()
{
    // An empty id means load() found no single graphic to edit.
    if (m_loading || !m_state || m_graphicId.isEmpty())
        return;
    BasePage &page = m_state->page();
    const auto stored = page_bindings::bindingRecord(page, m_graphicId);
    if (!stored)
        return;
    // Editing starts from a copy of the stored record, so fields and payload keys this form does
    // not show are kept.
    BindingRecord record = *stored;
    // Choosing a listed variable yields its tag id from the item data, not its "device / tag"
    // label. Where the current item carries no data, the trimmed text itself is taken as the id.
    const QString tag = m_tag->currentData().toString().isEmpty() ? m_tag->currentText().trimmed()
                                                                  : m_tag->currentData().toString();
    QString source = m_source->currentData().toString();
    // A device tag picked without a source binds through the device tags, where it comes from.
    const QString deviceTags = QLatin1String(BindingRecord::DEVICE_TAG_SOURCE);
    // With source "" and tag "t1", the source becomes the device tag source if the box lists it;
    // the record is then enabled with type "tag". With no source and no tag, the source stays
    // empty and the record is disabled.
    if (source.isEmpty() && !tag.isEmpty() && m_source->findData(deviceTags) >= 0)
        source = deviceTags;
    record.dataSource = source;
    record.enabled = !source.isEmpty();
    if (source == deviceTags)
        record.type = QStringLiteral("tag");
    // Runs after the device tag default, so a page source with the same id has the final say on
    // the type.
    if (m_sources.dataSources) {
        for (const auto &[id, type, name] : m_sources.dataSources()) {
            if (id == source)
                record.type = type;
        }
    }
    const QString path = m_path->currentText().trimmed();
    // The default path is stored as an empty string; load() shows it again through
    // effectivePropertyPath().
    record.propertyPath = path == QLatin1String(BindingRecord::DEFAULT_PROPERTY_PATH) ? QString() : path;
    // The tag binding's own settings ride in the record's free payload.
    record.payload.insert(QStringLiteral("tagId"), tag);
    record.payload.insert(QStringLiteral("bindingMode"), m_mode->currentData().toString());
    record.payload.insert(QStringLiteral("expression"), m_expression->text());
    record.payload.insert(QStringLiteral("format"), m_format->currentData().toString());
    page_bindings::setBindingRecord(page, m_graphicId, record);
}

void BindingEditor::writeValueMap(const QJsonArray &map)
{
    if (m_loading || !m_state || m_graphicId.isEmpty())
        return;
    // The value map belongs to the graphic's properties, not to the binding record, so it takes a
    // separate update that names just this key.
    m_state->page().updateGraphic(m_graphicId,
                                  {{QStringLiteral("properties"), QJsonObject{{QStringLiteral("valueMap"), map}}}});
}

} // namespace velmora
