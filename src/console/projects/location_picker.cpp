/*
 * Lets the user choose a place by clicking a map or typing coordinates, and keeps both in step.
 * Typed text goes through applyTyped, which checks it and moves the marker; a click comes back
 * through markerMoved and rewrites the fields. The marker is the result: longitude and latitude
 * read it, not the fields, so typed values count only once applied.
 */
#include "console/projects/location_picker.h"

#include "console/projects/map_widget.h"
#include "console/projects/project_form.h"
#include "console/view_kit.h"
#include "core/i18n/message_catalog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {
constexpr int PLACED_ZOOM = 13;
constexpr int OVERVIEW_ZOOM = 4;
constexpr double OVERVIEW_LONGITUDE = 105;
constexpr double OVERVIEW_LATITUDE = 35;
} // namespace

LocationPicker::LocationPicker(const QString &tileUrl, const QString &longitude, const QString &latitude,
                               QWidget *parent) :
    QDialog(parent),
    m_map(new MapWidget(new QNetworkAccessManager(this), this))
{
    setObjectName(QStringLiteral("locationPicker"));
    setWindowTitle(msg(QStringLiteral("system.projects.mapTitle")));
    auto *root = new QVBoxLayout(this);
    auto *tiles = new QHBoxLayout;
    tiles->addWidget(new QLabel(msg(QStringLiteral("system.projects.mapTileUrl")), this));
    m_tileUrl = new QLineEdit(tileUrl, this);
    m_tileUrl->setObjectName(QStringLiteral("mapTileUrl"));
    tiles->addWidget(m_tileUrl, 1);
    root->addLayout(tiles);
    // Setting the address also drops the map's failed state, so finishing an edit here tries the
    // tile server again.
    connect(m_tileUrl, &QLineEdit::editingFinished, this, [this] { m_map->setTileUrl(m_tileUrl->text()); });
    m_map->setTileUrl(tileUrl);
    root->addWidget(m_map, 1);
    auto *hint = new QLabel(msg(QStringLiteral("system.projects.mapHint")), this);
    root->addWidget(hint);

    auto *typed = new QHBoxLayout;
    m_longitude = new QLineEdit(longitude, this);
    m_longitude->setPlaceholderText(msg(QStringLiteral("system.projects.longitude")));
    m_latitude = new QLineEdit(latitude, this);
    m_latitude->setPlaceholderText(msg(QStringLiteral("system.projects.latitude")));
    typed->addWidget(m_longitude);
    typed->addWidget(m_latitude);
    root->addLayout(typed);
    m_error = view_kit::errorLabel(this);
    root->addWidget(m_error);
    // A half-typed pair is not an error yet: apply once both are there.
    for (QLineEdit *edit : {m_longitude, m_latitude})
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            if (!m_longitude->text().trimmed().isEmpty() && !m_latitude->text().trimmed().isEmpty())
                applyTyped();
        });
    // The map has already placed its marker, so only the fields follow. setText does not emit
    // editingFinished, so this does not run applyTyped in turn.
    connect(m_map, &MapWidget::markerMoved, this, [this](double lng, double lat) {
        m_longitude->setText(ProjectForm::coordinateText(lng));
        m_latitude->setText(ProjectForm::coordinateText(lat));
        m_error->clear();
    });

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(msg(QStringLiteral("system.projects.mapConfirm")), QDialogButtonBox::AcceptRole);
    buttons->addButton(msg(QStringLiteral("system.projects.cancel")), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Both fields empty means no choice and closes as a cancel. With just one filled,
        // applyTyped fails, shows its error and the dialog stays open.
        if (m_longitude->text().trimmed().isEmpty() && m_latitude->text().trimmed().isEmpty())
            reject();
        else if (applyTyped())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);

    // Given coordinates that parse open close up at their marker; otherwise the map starts with
    // the wide view.
    if (applyTyped())
        m_map->setView(m_map->marker()->x(), m_map->marker()->y(), PLACED_ZOOM);
    else
        m_map->setView(OVERVIEW_LONGITUDE, OVERVIEW_LATITUDE, OVERVIEW_ZOOM);
    // Opening without valid coordinates makes applyTyped set an error, which the user has not
    // caused yet.
    m_error->clear();
    resize(640, 520);
}

QString LocationPicker::tileUrl() const
{
    return m_tileUrl->text().trimmed();
}

// Empty until a marker exists. The map limits latitude, so a typed 90 comes back as about
// 85.051129.
QString LocationPicker::longitude() const
{
    return m_map->marker() ? ProjectForm::coordinateText(m_map->marker()->x()) : QString();
}

QString LocationPicker::latitude() const
{
    return m_map->marker() ? ProjectForm::coordinateText(m_map->marker()->y()) : QString();
}

bool LocationPicker::applyTyped()
{
    bool okLng = false, okLat = false;
    const double lng = m_longitude->text().trimmed().toDouble(&okLng);
    const double lat = m_latitude->text().trimmed().toDouble(&okLat);
    // The limits themselves are valid, so 180 and -90 pass.
    if (!okLng || !okLat || std::abs(lng) > 180 || std::abs(lat) > 90) {
        m_error->setText(msg(QStringLiteral("system.projects.errorLatLng")));
        return false;
    }
    m_error->clear();
    m_map->setMarker(lng, lat);
    // Recentres at the current zoom, leaving the user's zoom level alone.
    m_map->setView(lng, lat, m_map->zoom());
    return true;
}

} // namespace velmora
