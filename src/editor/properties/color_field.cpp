#include "editor/properties/color_field.h"

#include "core/draw/color_utils.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace velmora {

ColorField::ColorField(QWidget *parent) : QWidget(parent), m_edit(new QLineEdit(this)), m_swatch(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_swatch);
    layout->addWidget(m_edit, 1);
    m_swatch->setFixedSize(28, 24);
    m_edit->setPlaceholderText(QStringLiteral("#RRGGBB"));
    connect(m_edit, &QLineEdit::editingFinished, this, &ColorField::commitText);
    connect(m_swatch, &QToolButton::clicked, this, &ColorField::chooseColor);
    showSwatch();
}

QString ColorField::text() const
{
    return m_edit->text();
}

void ColorField::setText(const QString &color)
{
    if (m_edit->text() == color && m_valid)
        return;
    m_edit->setText(color);
    m_valid = parseStoredColor(color).has_value();
    showSwatch();
}

void ColorField::enterText(const QString &color)
{
    m_edit->setText(color);
    commitText();
}

void ColorField::commitText()
{
    const QString color = m_edit->text().trimmed();
    m_valid = parseStoredColor(color).has_value();
    showSwatch();
    if (m_valid)
        emit colorEdited(color);
}

void ColorField::chooseColor()
{
    const QColor initial = storedColorOr(m_edit->text(), Qt::white);
    const QColor chosen = QColorDialog::getColor(initial, this, QString(), QColorDialog::ShowAlphaChannel);
    if (!chosen.isValid())
        return;
    // Opaque colours keep the short form the defaults use.
    QString stored = toStoredColor(chosen);
    if (chosen.alpha() == 255)
        stored.chop(2);
    enterText(stored);
}

void ColorField::showSwatch()
{
    const std::optional<QColor> color = parseStoredColor(m_edit->text());
    const QString fill = color ? QStringLiteral("rgba(%1, %2, %3, %4)")
                                     .arg(color->red())
                                     .arg(color->green())
                                     .arg(color->blue())
                                     .arg(color->alpha())
                               : QStringLiteral("transparent");
    m_swatch->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: 1px solid palette(mid); }").arg(fill));
    m_edit->setStyleSheet(m_valid ? QString() : QStringLiteral("QLineEdit { border: 1px solid #F44336; }"));
}

} // namespace velmora
