/*
 * Keeps a list of functions that each set one text. add runs a function once and stores it, the
 * other methods wrap widgets for it, and a locale change runs the whole list again.
 */
#include "editor/settings/translated_texts.h"

#include "core/i18n/message_catalog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>

#include <algorithm>

namespace velmora {
namespace {

constexpr int MIN_FIELD_WIDTH = 240;

} // namespace

TranslatedTexts::TranslatedTexts(QObject *parent) : QObject(parent)
{
    connect(&MessageCatalog::instance(), &MessageCatalog::localeChanged, this, &TranslatedTexts::retranslate);
}

void TranslatedTexts::add(std::function<void()> apply)
{
    apply();
    m_appliers.push_back(std::move(apply));
}

void TranslatedTexts::label(QLabel *label, const QString &key)
{
    // The QPointer turns null when the widget is destroyed, so a later language change skips it.
    add([label = QPointer<QLabel>(label), key] {
        if (label)
            label->setText(msg(key));
    });
}

void TranslatedTexts::button(QAbstractButton *button, const QString &key)
{
    add([button = QPointer<QAbstractButton>(button), key] {
        if (button)
            button->setText(msg(key));
    });
}

void TranslatedTexts::comboItems(QComboBox *combo, const QStringList &keys)
{
    add([combo = QPointer<QComboBox>(combo), keys] {
        // Stops at the shorter list: three keys on a combo with two items rename items 0 and 1.
        for (int i = 0; combo && i < keys.size() && i < combo->count(); ++i)
            combo->setItemText(i, msg(keys.at(i)));
    });
}

void TranslatedTexts::addRow(QFormLayout *form, const QString &key, QWidget *field)
{
    auto *rowLabel = new QLabel(form->parentWidget());
    label(rowLabel, key);
    // Fields at a readable width instead of stretched across the dialog.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    // Only raises the minimum: 100 becomes 240, while 300 stays.
    field->setMinimumWidth(std::max(field->minimumWidth(), MIN_FIELD_WIDTH));
    form->addRow(rowLabel, field);
}

void TranslatedTexts::retranslate()
{
    // A stored function must not call add, which could reallocate the vector during this loop.
    for (const auto &apply : m_appliers)
        apply();
}

} // namespace velmora
