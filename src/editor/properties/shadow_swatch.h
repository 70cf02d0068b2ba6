#pragma once

#include <QString>
#include <QWidget>

namespace velmora {

// A 40 by 40 square in the graphic's background colour casting the box shadow the style describes.
class ShadowSwatch : public QWidget
{
    Q_OBJECT
public:
    struct Shadow
    {
        QString background;
        QString color;
        double blur = 0;
        double offsetX = 0;
        double offsetY = 0;
        double spread = 0;
    };

    explicit ShadowSwatch(QWidget *parent = nullptr);

    void setShadow(const Shadow &shadow);
    void setInset(bool inset);
    const Shadow &shadow() const { return m_shadow; }
    bool inset() const { return m_inset; }
    // The CSS text of the shadow, "inset " in front when inset.
    QString boxShadow() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Shadow m_shadow;
    bool m_inset = false;
};

} // namespace velmora
