/*
 * Ties settings widgets to members of the configuration store. A factory method builds a widget,
 * connects its edit signals to store(), adds a refresher that copies the stored value back, and
 * runs that refresher once so the widget starts with the current value. When the store reports a
 * change, refresh() runs the whole list. Refreshers hold their widgets through QPointer, so
 * widgets may be deleted before the binder; the store is held by reference and must outlive it.
 */
#include "editor/settings/config_field_binder.h"

#include "editor/properties/color_field.h"
#include "stores/config_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QJsonObject>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>

namespace velmora {

ConfigFieldBinder::ConfigFieldBinder(ConfigStore &config, QObject *parent) : QObject(parent), m_config(config)
{
    connect(&m_config, &ConfigStore::configChanged, this, &ConfigFieldBinder::refresh);
}

// This switch and the one in store() have no default case, which lets a compiler warn when the
// enum grows. Extend both together, or a section could be read but not written.
QJsonValue ConfigFieldBinder::value(ConfigSection section, const QString &member) const
{
    switch (section) {
    case ConfigSection::Tools:
        return m_config.tools().value(member);
    case ConfigSection::Canvas:
        return m_config.canvas().value(member);
    case ConfigSection::Ui:
        return m_config.ui().value(member);
    case ConfigSection::AutoSave:
        return m_config.autoSave().value(member);
    }
    return {};
}

Status ConfigFieldBinder::store(ConfigSection section, const QString &member, const QJsonValue &value)
{
    const QJsonObject members{{member, value}};
    switch (section) {
    case ConfigSection::Tools:
        return m_config.updateToolConfig(members);
    case ConfigSection::Canvas:
        return m_config.updateCanvasConfig(members);
    case ConfigSection::Ui:
        return m_config.updateUIConfig(members);
    case ConfigSection::AutoSave:
        return m_config.updateAutoSaveConfig(members);
    }
    return Status::failure(QStringLiteral("unknown settings section"));
}

QCheckBox *ConfigFieldBinder::checkBox(ConfigSection section, const QString &member, QWidget *parent)
{
    auto *box = new QCheckBox(parent);
    connect(box, &QCheckBox::toggled, this, [this, section, member](bool on) { store(section, member, on); });
    m_refreshers.push_back([this, box = QPointer<QCheckBox>(box), section, member] {
        if (!box)
            return;
        // Without the block, setChecked() would emit toggled and write the shown value back to the
        // store.
        const QSignalBlocker block(box);
        // Shown unless stored as false, as the panels read it.
        box->setChecked(value(section, member).toBool(true));
    });
    m_refreshers.back()();
    return box;
}

QSpinBox *ConfigFieldBinder::spinBox(ConfigSection section, const QString &member, int min, int max, QWidget *parent,
                                     Normaliser normalise)
{
    auto *spin = new QSpinBox(parent);
    // Set before valueChanged is connected: a new spin box holds 0, so a minimum of 1 changes its
    // value at once, and that change must not be stored.
    spin->setRange(min, max);
    // Store the finished number, not every keystroke of it.
    spin->setKeyboardTracking(false);
    // Kept in a variable because it runs after each edit as well as from the list. A missing
    // member reads as 0, which setValue() raises to the minimum, so a range of 1 to 200 shows 1.
    auto refresher = [this, spin = QPointer<QSpinBox>(spin), section, member, normalise] {
        if (!spin)
            return;
        const QSignalBlocker block(spin);
        const int stored = value(section, member).toInt();
        spin->setValue(normalise ? normalise(stored) : stored);
    };
    connect(spin, &QSpinBox::valueChanged, this, [this, section, member, normalise, refresher](int entered) {
        store(section, member, normalise ? normalise(entered) : entered);
        refresher(); // show what was stored when the entry was out of range
    });
    m_refreshers.push_back(refresher);
    refresher();
    return spin;
}

QComboBox *ConfigFieldBinder::comboBox(ConfigSection section, const QString &member, const QStringList &values,
                                       QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    for (const QString &v : values)
        combo->addItem(v, v);
    // The plain pointer is enough in this slot, since the connection ends when the combo box is
    // destroyed.
    connect(combo, &QComboBox::activated, this,
            [this, combo, section, member](int index) { store(section, member, combo->itemData(index).toString()); });
    m_refreshers.push_back([this, combo = QPointer<QComboBox>(combo), section, member] {
        if (!combo)
            return;
        const QSignalBlocker block(combo);
        const QString stored = value(section, member).toString();
        // For a value that is not in the list findData() gives -1, which selects nothing, and the
        // box then shows this placeholder.
        combo->setPlaceholderText(stored);
        combo->setCurrentIndex(combo->findData(stored));
    });
    m_refreshers.back()();
    return combo;
}

QFontComboBox *ConfigFieldBinder::fontBox(ConfigSection section, const QString &member, QWidget *parent)
{
    auto *box = new QFontComboBox(parent);
    box->setEditable(true);
    // Pressing Enter, leaving the field and picking an item can all lead here for the same name.
    // Comparing with the stored name keeps it from being stored again, and a blank entry is
    // ignored.
    auto storeTyped = [this, box, section, member] {
        const QString name = box->currentText().trimmed();
        if (!name.isEmpty() && name != value(section, member).toString())
            store(section, member, name);
    };
    connect(box->lineEdit(), &QLineEdit::editingFinished, this, storeTyped);
    connect(box, &QComboBox::activated, this, storeTyped);
    m_refreshers.push_back([this, box = QPointer<QFontComboBox>(box), section, member] {
        if (!box)
            return;
        const QSignalBlocker block(box);
        // Sets the text instead of looking up an item, so a family that is not installed is still
        // shown by name.
        box->setEditText(value(section, member).toString());
    });
    m_refreshers.back()();
    return box;
}

ColorField *ConfigFieldBinder::colorField(ConfigSection section, const QString &member, QWidget *parent)
{
    auto *field = new ColorField(parent);
    connect(field, &ColorField::colorEdited, this,
            [this, section, member](const QString &color) { store(section, member, color); });
    m_refreshers.push_back([this, field = QPointer<ColorField>(field), section, member] {
        if (field)
            field->setText(value(section, member).toString());
    });
    m_refreshers.back()();
    return field;
}

// A refresher must not create another editor through this binder, as that would grow the vector
// while the loop runs over it.
void ConfigFieldBinder::refresh()
{
    for (const auto &refresher : m_refreshers)
        refresher();
}

} // namespace velmora
