#pragma once

#include <QWidget>

class QVariantAnimation;

namespace velmora {

// A spinning ring with an optional caption. Animates only while visible.
class LoadingIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingIndicator(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    bool isSpinning() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString m_text;
    QVariantAnimation *m_spin;
};

} // namespace velmora
