/*
 * Pairs a line edit for colour text with a swatch button that previews it and opens the colour
 * dialog. Typed text, enterText() and a picked colour all end in commitText(), which emits
 * colorEdited only for text readable() accepts; setText() shows a value without emitting. Both
 * update m_valid before showSwatch(), which reads it for the red border.
 */
#include "editor/properties/color_field.h"

#include "core/draw/color_utils.h"
#include "core/draw/theme_color_resolver.h"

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
    m_valid = readable(color);
    showSwatch();
}

void ColorField::enterText(const QString &color)
{
    m_edit->setText(color);
    commitText();
}

void ColorField::commitText()
{
    // Only the checked and emitted text is trimmed; the edit keeps what was typed.
    const QString color = m_edit->text().trimmed();
    m_valid = readable(color);
    showSwatch();
    if (m_valid)
        emit colorEdited(color);
}

void ColorField::chooseColor()
{
    const QColor initial = storedColorOr(m_edit->text(), Qt::white);
    const QColor chosen = QColorDialog::getColor(initial, this, QString(), QColorDialog::ShowAlphaChannel);
    // An invalid colour means the dialog was cancelled, so the text stays as it was.
    if (!chosen.isValid())
        return;
    // Opaque colours keep the short form the defaults use.
    QString stored = toStoredColor(chosen);
    // Relies on the stored form ending in two alpha digits; a translucent colour keeps them.
    if (chosen.alpha() == 255)
        stored.chop(2);
    enterText(stored);
}

bool ColorField::readable(const QString &color) const
{
    // The prefix alone is not enough, a name must follow. Whether it leads to a colour is not
    // checked here, so a token can be accepted and still get a transparent swatch.
    if (m_acceptsTokens && color.startsWith(ThemeColorResolver::TOKEN_PREFIX))
        return color.size() > ThemeColorResolver::TOKEN_PREFIX.size();
    return parseStoredColor(color).has_value();
}

std::optional<QColor> ColorField::swatchColor() const
{
    const QString text = m_edit->text().trimmed();
    if (m_acceptsTokens && text.startsWith(ThemeColorResolver::TOKEN_PREFIX))
        return parseStoredColor(ThemeColorResolver::resolve(text, ThemeColorResolver::applicationSource()));
    return parseStoredColor(text);
}

void ColorField::showSwatch()
{
    const std::optional<QColor> color = swatchColor();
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
