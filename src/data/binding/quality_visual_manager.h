#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

namespace velmora::data {

// The look of a quality code for the data layer's public surface, with
// overrides merged over the built-in table.
class QualityVisualManager
{
public:
    struct Visual
    {
        QString borderColor;
        int borderWidth = 1;
        QString borderStyle;
        double opacity = 1;
        QString overlayColor;
        bool pulseAnimation = false;

        QJsonObject toJson() const;
        friend bool operator==(const Visual &, const Visual &) = default;
    };

    // Keys of `visual` replace the matching members of the code's look.
    void configureOverride(const QString &code, const QJsonObject &visual);
    Visual getVisualStyle(const QString &code) const;
    // The built-in label ("正常"...), empty for an unknown code.
    static QString label(const QString &code);
    void clearOverrides() { m_overrides.clear(); }

private:
    QHash<QString, QJsonObject> m_overrides;
};

} // namespace velmora::data
