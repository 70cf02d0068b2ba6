#pragma once

#include <QWidget>

class QVariantAnimation;

namespace velmora {

// Shown from the moment a window opens until its first view is on screen:
// two rotating rings around the product initials and a loading text.
class BootScreen : public QWidget
{
    Q_OBJECT
public:
    explicit BootScreen(const QString &language, QWidget *parent = nullptr);

    QString loadingText() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString m_text;
    QVariantAnimation *m_spin;
};

} // namespace velmora
