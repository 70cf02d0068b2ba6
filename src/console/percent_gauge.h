#pragma once

#include <QColor>
#include <QWidget>

namespace velmora {

// A ring showing a percentage with a caption below it.
class PercentGauge : public QWidget
{
    Q_OBJECT
public:
    explicit PercentGauge(QWidget *parent = nullptr);

    int value() const { return m_value; }
    void setValue(int percent);
    void setCaption(const QString &caption);
    void setColor(const QColor &color);
    QSize sizeHint() const override { return {150, 150}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_value = 0;
    QString m_caption;
    QColor m_color{0x40, 0x9e, 0xff};
};

} // namespace velmora
