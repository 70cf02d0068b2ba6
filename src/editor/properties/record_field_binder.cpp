/*
 * Builds spin boxes, line edits, colour fields, combo boxes and check boxes that each edit one
 * path of a JSON record. A change made in an editor runs edit(), which stages or unstages the
 * value in the committer; refresh() takes a new record and runs the callbacks that write its
 * values back into the editors. Each builder sets up both halves, a signal connection and a
 * refresher. The record changes only in refresh(), so a staged value is not part of it until a
 * record containing it is handed in.
 */
#include "editor/properties/record_field_binder.h"

#include "core/graphics/json_path.h"
#include "editor/properties/color_field.h"
#include "editor/properties/property_committer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>

#include <cmath>

namespace velmora {

namespace {

// 14 and 14.0 are one value; a stored number is not "changed" by showing it.
bool sameValue(const QJsonValue &a, const QJsonValue &b)
{
    // The tolerance absorbs rounding from scaled fields: 0.30000000000000004 and 0.3 count as
    // equal.
    if (a.isDouble() && b.isDouble())
        return std::abs(a.toDouble() - b.toDouble()) < 1e-9;
    // Values of different types differ, so the text "14" is not the number 14.
    return a == b;
}

// Fields share the panel's width instead of widening it to their longest possible value.
template<typename W>
W *shrinkable(W *field)
{
    // The layout ignores the width hint but keeps the field's own vertical policy.
    field->setSizePolicy(QSizePolicy::Ignored, field->sizePolicy().verticalPolicy());
    // With the hint ignored, this is the floor that stops the layout from squeezing the field to
    // nothing.
    field->setMinimumWidth(48);
    return field;
}

} // namespace

RecordFieldBinder::RecordFieldBinder(PropertyCommitter &committer, QObject *parent) :
    QObject(parent),
    m_committer(committer)
{
}

// A null counts as missing, whether staged or stored, and gives way to the default.
QJsonValue RecordFieldBinder::shown(const QString &path, const QJsonValue &defaultValue) const
{
    const QJsonValue stored = json_path::get(m_record, json_path::split(path));
    const QJsonValue value = m_committer.pendingOr(path, stored);
    return value.isUndefined() || value.isNull() ? defaultValue : value;
}

// Compares with the stored value first, then with the staged one. With 14 stored, typing 15 stages
// 15, and typing 14 again withdraws it and answers false.
bool RecordFieldBinder::edit(const QString &path, const QJsonValue &value, const QJsonValue &defaultValue)
{
    const QJsonValue stored = json_path::get(m_record, json_path::split(path));
    // Back to what is stored (or to a default never stored): nothing to write.
    if (sameValue(stored.isUndefined() || stored.isNull() ? defaultValue : stored, value)) {
        m_committer.unstage(path);
        return false;
    }
    // Repeating the value already staged leaves the committer alone.
    if (m_committer.isStaged(path) && sameValue(m_committer.pendingOr(path, {}), value))
        return false;
    m_committer.stage(path, value);
    return true;
}

// The range and step are in shown units, while the record holds the shown value divided by
// `scale`, which must not be 0. With scale 100 a stored 0.35 shows as 35, and typing 40 stages
// 0.4.
QDoubleSpinBox *RecordFieldBinder::number(const QString &path, const QJsonValue &defaultValue, NumberRange range,
                                          QWidget *parent, double scale)
{
    auto *box = shrinkable(new QDoubleSpinBox(parent));
    box->setObjectName(path);
    box->setRange(range.min, range.max);
    box->setSingleStep(range.step);
    box->setDecimals(range.decimals);
    // The signal comes with each keystroke, so an edit is staged while the user is still typing.
    box->setKeyboardTracking(true);
    connect(box, &QDoubleSpinBox::valueChanged, this,
            [this, path, defaultValue, scale](double shownValue) { edit(path, shownValue / scale, defaultValue); });
    // Refreshers are never removed from the list, so the guarded pointer covers a box deleted
    // before the binder.
    m_refreshers.push_back([this, box = QPointer<QDoubleSpinBox>(box), path, defaultValue, scale] {
        if (!box || m_committer.isStaged(path))
            return;
        // Without the blocker a refresh would count as an edit: a stored 14.6 in a box with 0
        // decimals becomes 15, and that would be staged.
        const QSignalBlocker block(box);
        box->setValue(shown(path, defaultValue).toDouble() * scale);
    });
    return box;
}

QLineEdit *RecordFieldBinder::text(const QString &path, const QString &defaultValue, QWidget *parent)
{
    auto *line = shrinkable(new QLineEdit(parent));
    line->setObjectName(path);
    // textEdited comes only from the user's typing, so the setText() below needs no blocker.
    connect(line, &QLineEdit::textEdited, this,
            [this, path, defaultValue](const QString &value) { edit(path, value, defaultValue); });
    m_refreshers.push_back([this, line = QPointer<QLineEdit>(line), path, defaultValue] {
        if (!line || m_committer.isStaged(path))
            return;
        // Going through a variant lets a stored number show as text; toString() on the JSON value
        // would give an empty string.
        const QString value = shown(path, defaultValue).toVariant().toString();
        if (line->text() != value)
            line->setText(value);
    });
    return line;
}

ColorField *RecordFieldBinder::color(const QString &path, const QString &defaultValue, QWidget *parent)
{
    auto *field = shrinkable(new ColorField(parent));
    field->setObjectName(path);
    field->setAcceptsThemeTokens(true);
    connect(field, &ColorField::colorEdited, this,
            [this, path, defaultValue](const QString &value) { edit(path, value, defaultValue); });
    m_refreshers.push_back([this, field = QPointer<ColorField>(field), path, defaultValue] {
        if (field && !m_committer.isStaged(path))
            field->setText(shown(path, defaultValue).toString());
    });
    return field;
}

QComboBox *RecordFieldBinder::choice(const QString &path, const QJsonValue &defaultValue, const QJsonArray &values,
                                     const QStringList &labels, QWidget *parent)
{
    auto *box = shrinkable(new QComboBox(parent));
    box->setObjectName(path);
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QJsonValue value = values.at(i);
        // The item data keeps the value's type, so a numeric choice goes back to the record as a
        // number.
        box->addItem(i < labels.size() ? labels.at(i) : value.toVariant().toString(), value.toVariant());
    }
    connect(box, &QComboBox::activated, this, [this, box, path, defaultValue](int index) {
        edit(path, QJsonValue::fromVariant(box->itemData(index)), defaultValue);
    });
    m_refreshers.push_back([this, box = QPointer<QComboBox>(box), path, defaultValue, values] {
        if (!box || m_committer.isStaged(path))
            return;
        const QSignalBlocker block(box);
        const QJsonValue value = shown(path, defaultValue);
        // A value outside the list leaves the box with no selection instead of suggesting the
        // first item.
        int index = -1;
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (sameValue(values.at(i), value))
                index = int(i);
        }
        box->setCurrentIndex(index);
    });
    return box;
}

QCheckBox *RecordFieldBinder::check(const QString &path, bool defaultValue, const QString &label, QWidget *parent)
{
    auto *box = new QCheckBox(label, parent);
    box->setObjectName(path);
    connect(box, &QCheckBox::toggled, this, [this, path, defaultValue](bool on) { edit(path, on, defaultValue); });
    m_refreshers.push_back([this, box = QPointer<QCheckBox>(box), path, defaultValue] {
        if (!box || m_committer.isStaged(path))
            return;
        // setChecked() emits toggled as well, which would run edit() during a refresh.
        const QSignalBlocker block(box);
        box->setChecked(shown(path, defaultValue).toBool());
    });
    return box;
}

// The record is replaced first because the refreshers read it through shown(). They run in the
// order they were added, so a hook sees new values only in editors built before it. A refresher
// must not add another one, as that could invalidate the running loop.
void RecordFieldBinder::refresh(const QJsonObject &record)
{
    m_record = record;
    for (const auto &refresh : m_refreshers)
        refresh();
}

} // namespace velmora
