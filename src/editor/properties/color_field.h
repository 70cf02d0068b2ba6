#pragma once

#include <QWidget>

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

signals:
    void colorEdited(const QString &color);

private:
    void commitText();
    void chooseColor();
    void showSwatch();

    QLineEdit *m_edit;
    QToolButton *m_swatch;
    bool m_valid = true;
};

} // namespace velmora
