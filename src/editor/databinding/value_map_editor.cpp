/*
 * Shows a list of value-map entries as rows of widgets and turns each edit into a complete new
 * list. An edit builds a changed copy of its entry and goes through replaceEntry() to commit(),
 * which normalizes the list, rebuilds the rows and emits valueMapChanged. setValueMap() normalizes
 * and rebuilds too, but emits nothing. Row handlers capture the index and entry as they were when
 * the row was built, so a change to the list has to be followed by a rebuild.
 */
#include "editor/databinding/value_map_editor.h"

#include "core/graphics/value_map.h"
#include "core/i18n/message_catalog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {
namespace {

// A message, or the key itself while no table has it.
QString text(const char *key)
{
    // text("add") looks up "valueMap.add" and shows that full key, prefix included, if msg()
    // returns an empty string.
    const QString k = QStringLiteral("valueMap.") + QLatin1String(key);
    const QString t = msg(k);
    return t.isEmpty() ? k : t;
}

QDoubleSpinBox *numberBox(double value, QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    // Range and decimals are set before the value: with the spin box defaults of 0 to 99.99 and
    // two decimals, 250.125 would end up as 99.99.
    box->setRange(-1e12, 1e12);
    box->setDecimals(3);
    box->setValue(value);
    return box;
}

// Sets one member of an object inside an entry: entry[outer][index][key] = value.
QJsonObject withListMember(QJsonObject entry, const QString &list, int index, const QString &key,
                           const QJsonValue &value, const QString &holder = {})
{
    // With a holder the list sits one object deeper: "colorStops" is found under "gradient", while
    // "thresholds" lies directly in the entry and needs no holder.
    QJsonObject container = holder.isEmpty() ? entry : entry.value(holder).toObject();
    QJsonArray items = container.value(list).toArray();
    // A missing list reads as an empty array, so it also ends here and the entry comes back
    // unchanged.
    if (index < 0 || index >= items.size())
        return entry;
    QJsonObject item = items.at(index).toObject();
    item.insert(key, value);
    // Each level read from a QJsonObject is a copy, so the item, the list and the container have
    // to be put back one after the other, from the inside out. Leaving one step out would lose the
    // change.
    items.replace(index, item);
    container.insert(list, items);
    if (holder.isEmpty())
        return container;
    entry.insert(holder, container);
    return entry;
}

// A borderless sub-panel of a row with its layout.
template<typename Layout>
std::pair<QWidget *, Layout *> subPanel(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new Layout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    return {box, layout};
}

} // namespace

ValueMapEditor::ValueMapEditor(QWidget *parent) :
    QWidget(parent),
    m_title(new QLabel(this)),
    m_hint(new QLabel(this)),
    m_add(new QPushButton(this)),
    m_clear(new QPushButton(this)),
    m_inherit(new QPushButton(this)),
    m_rows(new QVBoxLayout)
{
    setObjectName(QStringLiteral("valueMapEditor"));
    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    header->addWidget(m_title, 1);
    header->addWidget(m_inherit);
    header->addWidget(m_clear);
    header->addWidget(m_add);
    layout->addLayout(header);
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);
    // rebuild() puts its body widget into m_rows, so replacing the rows leaves the header and hint
    // alone. The stretch below keeps everything at the top.
    layout->addLayout(m_rows);
    layout->addStretch(1);
    m_add->setObjectName(QStringLiteral("valueMapAdd"));
    m_inherit->setVisible(false);
    connect(m_add, &QPushButton::clicked, this, &ValueMapEditor::addEntry);
    connect(m_clear, &QPushButton::clicked, this, &ValueMapEditor::clearEntries);
    connect(m_inherit, &QPushButton::clicked, this, &ValueMapEditor::inheritRequested);
    connect(&MessageCatalog::instance(), &MessageCatalog::localeChanged, this, [this] { retranslate(); });
    retranslate();
    rebuild();
}

void ValueMapEditor::retranslate()
{
    m_title->setText(text("title"));
    m_hint->setText(text("tipNoTag"));
    m_add->setText(text("add"));
    m_clear->setText(text("clear"));
    m_inherit->setText(text("inherit"));
}

void ValueMapEditor::setValueMap(const QJsonArray &map)
{
    // m_map holds the normalized list, never the raw input, so row indexes refer to normalized
    // positions. As nothing is emitted, a caller can pass back the list it got from
    // valueMapChanged without causing a loop.
    m_map = value_map::entries::normalized(map);
    rebuild();
}

void ValueMapEditor::setTagId(const QString &tagId)
{
    // The tag is used by later adds only; entries already in the list are left as they are, so no
    // rebuild is needed.
    m_tagId = tagId;
    m_add->setEnabled(!tagId.isEmpty());
    m_hint->setVisible(tagId.isEmpty());
}

void ValueMapEditor::setTargets(std::vector<value_map::TargetOption> targets)
{
    m_targets = std::move(targets);
    // The target and type combos are filled from this list while a row is being built, so the rows
    // have to be made anew.
    rebuild();
}

void ValueMapEditor::setShowInherit(bool show)
{
    m_inherit->setVisible(show);
}

std::vector<value_map::TargetOption> ValueMapEditor::offeredTargets() const
{
    return m_targets.empty() ? value_map::defaultTargetOptions() : m_targets;
}

void ValueMapEditor::addEntry()
{
    // Only setTagId() disables the button, so this check also covers a click before a tag was ever
    // set, and direct calls.
    if (m_tagId.isEmpty())
        return;
    commit(value_map::entries::add(m_map, m_tagId, offeredTargets()));
}

void ValueMapEditor::removeEntry(int index)
{
    // An index outside the list is ignored, and no signal is emitted.
    if (index < 0 || index >= m_map.size())
        return;
    QJsonArray map = m_map;
    map.removeAt(index);
    commit(map);
}

void ValueMapEditor::clearEntries()
{
    // A direct call on an empty list still emits valueMapChanged; the button avoids that because
    // rebuild() disables it when there are no entries.
    commit({});
}

void ValueMapEditor::replaceEntry(int index, const QJsonObject &entry)
{
    if (index < 0 || index >= m_map.size())
        return;
    QJsonArray map = m_map;
    map.replace(index, entry);
    commit(map);
}

void ValueMapEditor::setMember(int index, const QJsonObject &entry, const QString &key, const QJsonValue &value)
{
    // Replaces a whole top-level member of the entry. A value inside a list, such as one colour
    // stop, goes through withListMember() instead.
    QJsonObject changed = entry;
    changed.insert(key, value);
    replaceEntry(index, changed);
}

void ValueMapEditor::commit(const QJsonArray &map)
{
    // The list is stored and the rows are rebuilt before the signal goes out, so a listener that
    // calls valueMap() or setValueMap() meets an editor already in its new state.
    m_map = value_map::entries::normalized(map);
    rebuild();
    emit valueMapChanged(m_map);
}

void ValueMapEditor::rebuild()
{
    // The old rows may be the sender of the change being committed: they go later.
    if (m_body)
        m_body->deleteLater();
    // Has to be set before the loop, because entryRow() and the sub-editors use m_body as the
    // parent of what they create.
    m_body = new QWidget(this);
    auto *layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    // The loop index becomes the position each row's handlers later write to, so the rows must
    // follow the order of m_map.
    for (int i = 0; i < m_map.size(); ++i)
        layout->addWidget(entryRow(i, m_map.at(i).toObject()));
    m_rows->addWidget(m_body);
    m_clear->setEnabled(!m_map.isEmpty());
}

QWidget *ValueMapEditor::entryRow(int index, const QJsonObject &entry)
{
    auto *row = new QWidget(m_body);
    row->setObjectName(QStringLiteral("valueMapEntry%1").arg(index));
    auto *form = new QFormLayout(row);
    const auto options = offeredTargets();

    auto *target = new QComboBox(row);
    for (const auto &o : options)
        target->addItem(o.target);
    const QString currentTarget = entry.value(QLatin1String("target")).toString();
    // A stored target that is not offered is added as an extra item. Otherwise setCurrentText()
    // would find no match and the combo would show a target the entry does not have.
    if (target->findText(currentTarget) < 0)
        target->addItem(currentTarget);
    target->setCurrentText(currentTarget);
    // Connected after the current text is set, so that filling the combo does not count as an edit
    // and start a commit from inside rebuild(). The other row widgets follow the same order.
    connect(target, &QComboBox::currentTextChanged, this, [this, index, entry, options](const QString &t) {
        replaceEntry(index, value_map::entries::withTarget(entry, t, options));
    });

    auto *type = new QComboBox(row);
    const QString currentType = entry.value(QLatin1String("type")).toString();
    // The types on offer depend on the target, so a new target needs the whole row built again,
    // which the commit does.
    type->addItems(value_map::mappingTypesOf(options, currentTarget));
    if (type->findText(currentType) < 0)
        type->addItem(currentType);
    type->setCurrentText(currentType);
    connect(type, &QComboBox::currentTextChanged, this,
            [this, index, entry](const QString &t) { replaceEntry(index, value_map::entries::withType(entry, t)); });

    auto *priority = numberBox(entry.value(QLatin1String("priority")).toDouble(0), row);
    // Setting zero decimals rounds the value already in the box: a stored 1.6 is shown as 2, and 2
    // is what gets written back.
    priority->setDecimals(0);
    // Uses editingFinished rather than valueChanged because a commit replaces the row; reacting to
    // each keystroke would take the box away during typing.
    connect(priority, &QDoubleSpinBox::editingFinished, this,
            [this, index, entry, priority] { setMember(index, entry, QStringLiteral("priority"), priority->value()); });

    auto *remove = new QPushButton(text("remove"), row);
    connect(remove, &QPushButton::clicked, this, [this, index] { removeEntry(index); });
    auto *head = new QHBoxLayout;
    head->addWidget(target);
    head->addWidget(type);
    head->addWidget(priority);
    head->addWidget(remove);
    form->addRow(text("target"), head);

    // The type picks one sub-editor. A type other than the three named here, including an empty
    // one, gets the expression line.
    if (currentType == QLatin1String("linear")) {
        form->addRow(text("range"), rangeEditor(index, entry));
    } else if (currentType == QLatin1String("gradient")) {
        form->addRow(text("gradient"), gradientEditor(index, entry));
    } else if (currentType == QLatin1String("threshold")) {
        form->addRow(text("thresholds"), thresholdEditor(index, entry));
    } else {
        auto *expression = new QLineEdit(entry.value(QLatin1String("expression")).toString(), row);
        connect(expression, &QLineEdit::editingFinished, this, [this, index, entry, expression] {
            setMember(index, entry, QStringLiteral("expression"), expression->text());
        });
        form->addRow(text("expression"), expression);
        auto *tip = new QLabel(text("expressionTip"), row);
        tip->setWordWrap(true);
        form->addRow(tip);
    }
    return row;
}

QWidget *ValueMapEditor::rangeEditor(int index, const QJsonObject &entry)
{
    // m_body is only the first parent: the form in entryRow() moves the panel into its row when
    // addRow() takes it.
    auto [box, layout] = subPanel<QHBoxLayout>(m_body);
    const QJsonObject range = entry.value(QLatin1String("range")).toObject();
    auto *mode = new QComboBox(box);
    mode->addItems({QStringLiteral("tag"), QStringLiteral("custom")});
    // An entry without a range shows "tag" with 0 and 100. These are display defaults and reach
    // the entry only when one of the widgets writes.
    mode->setCurrentText(range.value(QLatin1String("rangeMode")).toString(QStringLiteral("tag")));
    auto *min = numberBox(range.value(QLatin1String("customMin")).toDouble(0), box);
    auto *max = numberBox(range.value(QLatin1String("customMax")).toDouble(100), box);
    const bool custom = mode->currentText() == QLatin1String("custom");
    min->setEnabled(custom);
    max->setEnabled(custom);
    // Writes the range object as a whole, reading all three widgets each time. The numbers are
    // included in "tag" mode too, although their boxes are disabled then, so changing the mode
    // does not drop them.
    auto write = [this, index, entry, mode, min, max] {
        setMember(index, entry, QStringLiteral("range"),
                  QJsonObject{{QStringLiteral("rangeMode"), mode->currentText()},
                              {QStringLiteral("customMin"), min->value()},
                              {QStringLiteral("customMax"), max->value()}});
    };
    connect(mode, &QComboBox::currentTextChanged, this, write);
    connect(min, &QDoubleSpinBox::editingFinished, this, write);
    connect(max, &QDoubleSpinBox::editingFinished, this, write);
    layout->addWidget(mode);
    layout->addWidget(min);
    layout->addWidget(max);
    return box;
}

QWidget *ValueMapEditor::gradientEditor(int index, const QJsonObject &entry)
{
    auto [box, layout] = subPanel<QVBoxLayout>(m_body);
    const QString holder = QStringLiteral("gradient");
    // A missing gradient or stop list gives an empty array, which leaves just the add button.
    const QJsonArray stops = entry.value(holder).toObject().value(QLatin1String("colorStops")).toArray();
    for (int s = 0; s < stops.size(); ++s) {
        const QJsonObject stop = stops.at(s).toObject();
        auto *line = new QHBoxLayout;
        auto *offset = numberBox(stop.value(QLatin1String("offset")).toDouble(), box);
        // Narrows the wide range from numberBox() to the 0 to 1 a stop can have; a stored 1.5 is
        // shown as 1.
        offset->setRange(0, 1);
        offset->setSingleStep(0.05);
        auto *color = new QLineEdit(stop.value(QLatin1String("color")).toString(), box);
        // s is the stop's position in the captured entry. Entering 0.4 on the second line sets
        // offset in gradient.colorStops[1] and leaves the other stops alone, before commit()
        // normalizes the result.
        connect(offset, &QDoubleSpinBox::editingFinished, this, [this, index, entry, s, offset, holder] {
            replaceEntry(index, withListMember(entry, QStringLiteral("colorStops"), s, QStringLiteral("offset"),
                                               offset->value(), holder));
        });
        connect(color, &QLineEdit::editingFinished, this, [this, index, entry, s, color, holder] {
            replaceEntry(index, withListMember(entry, QStringLiteral("colorStops"), s, QStringLiteral("color"),
                                               color->text().trimmed(), holder));
        });
        line->addWidget(offset);
        line->addWidget(color, 1);
        layout->addLayout(line);
    }
    auto *add = new QPushButton(text("addStop"), box);
    connect(add, &QPushButton::clicked, this,
            [this, index, entry] { replaceEntry(index, value_map::entries::addColorStop(entry)); });
    layout->addWidget(add);
    return box;
}

QWidget *ValueMapEditor::thresholdEditor(int index, const QJsonObject &entry)
{
    auto [box, layout] = subPanel<QVBoxLayout>(m_body);
    const QString list = QStringLiteral("thresholds");
    const QJsonArray bands = entry.value(list).toArray();
    for (int b = 0; b < bands.size(); ++b) {
        const QJsonObject band = bands.at(b).toObject();
        auto *line = new QHBoxLayout;
        auto *min = numberBox(band.value(QLatin1String("min")).toDouble(), box);
        auto *max = numberBox(band.value(QLatin1String("max")).toDouble(), box);
        auto *color = new QLineEdit(band.value(QLatin1String("color")).toString(), box);
        auto *blink = new QCheckBox(text("blink"), box);
        // A band blinks when its "blink" member is an object; a missing member or a plain false or
        // true counts as off.
        blink->setChecked(band.value(QLatin1String("blink")).isObject());
        auto *interval = new QLineEdit(box);
        interval->setToolTip(text("blinkIntervalTitle"));
        interval->setEnabled(blink->isChecked());
        // Without a blink object, or without a whole number in it, the default interval is shown.
        interval->setText(QString::number(band.value(QLatin1String("blink"))
                                              .toObject()
                                              .value(QLatin1String("interval"))
                                              .toInt(value_map::DEFAULT_BLINK_INTERVAL_MS)));
        // Each call starts from the captured entry, not from the result of an earlier call. Two
        // changes that belong together must therefore go into one write, since a second call would
        // undo the first.
        auto member = [this, index, entry, b, list](const char *key, const QJsonValue &value) {
            replaceEntry(index, withListMember(entry, list, b, QLatin1String(key), value));
        };
        connect(min, &QDoubleSpinBox::editingFinished, this, [member, min] { member("min", min->value()); });
        connect(max, &QDoubleSpinBox::editingFinished, this, [member, max] { member("max", max->value()); });
        connect(color, &QLineEdit::editingFinished, this,
                [member, color] { member("color", color->text().trimmed()); });
        connect(blink, &QCheckBox::toggled, this, [this, index, entry, b](bool on) {
            replaceEntry(index, value_map::entries::setBandBlink(entry, b, on));
        });
        connect(interval, &QLineEdit::editingFinished, this, [member, band, interval] {
            // Starts from the band's present blink object so that its other members survive. The
            // typed text goes through acceptedBlinkInterval() first, as the line edit itself takes
            // any text.
            QJsonObject setting = band.value(QLatin1String("blink")).toObject();
            setting.insert(QStringLiteral("interval"), value_map::entries::acceptedBlinkInterval(interval->text()));
            member("blink", setting);
        });
        line->addWidget(min);
        line->addWidget(max);
        line->addWidget(color, 1);
        line->addWidget(blink);
        line->addWidget(interval);
        layout->addLayout(line);
    }
    auto *add = new QPushButton(text("addBand"), box);
    connect(add, &QPushButton::clicked, this,
            [this, index, entry] { replaceEntry(index, value_map::entries::addBand(entry)); });
    layout->addWidget(add);
    return box;
}

} // namespace velmora
