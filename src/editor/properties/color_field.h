#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QLineEdit;
class QToolButton;

namespace velmora {

// A stored colour as text with a swatch that opens the colour chooser. Only
// readable colours are passed on; unreadable text is marked and kept out.
class ColorField : public QWidget
{
    Q_OBJECT
public:
    explicit ColorField(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &color);
    // As if the user had typed `color` and pressed Enter.
    void enterText(const QString &color);
    bool isValid() const { return m_valid; }
    // Also takes theme colours ("@token:primary"), shown in the theme's colour: graphics store them.
    void setAcceptsThemeTokens(bool accepts) { m_acceptsTokens = accepts; }

signals:
    void colorEdited(const QString &color);

private:
    void commitText();
    void chooseColor();
    void showSwatch();
    bool readable(const QString &color) const;
    std::optional<QColor> swatchColor() const;

    QLineEdit *m_edit;
    QToolButton *m_swatch;
    bool m_valid = true;
    bool m_acceptsTokens = false;
};

} // namespace velmora
