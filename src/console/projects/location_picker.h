#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;

namespace velmora {

class MapWidget;

// Picks a project's location on the map or by typed coordinates; works
// without any tile server.
class LocationPicker : public QDialog
{
    Q_OBJECT
public:
    // An empty tile address shows the coordinate grid only.
    LocationPicker(const QString &tileUrl, const QString &longitude, const QString &latitude,
                   QWidget *parent = nullptr);

    MapWidget *map() const { return m_map; }
    QString tileUrl() const;
    // The chosen place as form text: rounded to 6 decimals.
    QString longitude() const;
    QString latitude() const;
    // Moves the marker to the typed coordinates; false when they are not numbers in range.
    bool applyTyped();

private:
    MapWidget *m_map;
    QLineEdit *m_tileUrl;
    QLineEdit *m_longitude;
    QLineEdit *m_latitude;
    QLabel *m_error;
};

} // namespace velmora
