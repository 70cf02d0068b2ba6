#pragma once

#include "core/base/result.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;

namespace velmora {

class BasePage;
class ConfigStore;
class PropertyCommitter;
class RecordFieldBinder;

// The page's own properties when nothing is selected: size, background colour and image, fit mode.
// Edits go through the page's property update, one history entry per burst.
class CanvasPropertiesTab : public QWidget
{
    Q_OBJECT
public:
    static constexpr qint64 MAX_BACKGROUND_BYTES = 10 * 1024 * 1024;
    static constexpr int MIN_PAGE_SIDE = 100;

    CanvasPropertiesTab(PropertyCommitter &committer, QWidget *parent = nullptr);

    void showPage(BasePage *page);
    // Adds the editor's display choices (renderer, selection drawing), kept in the user's settings.
    void setConfig(ConfigStore *config);
    // Reads a PNG, JPEG or GIF file into the page's background image as a data URL.
    Status loadBackgroundImage(const QString &filePath);
    QString errorText() const;

private:
    void chooseBackgroundImage();
    void writeProperty(const QString &key, const QJsonValue &value);
    void showConfig();

    PropertyCommitter &m_committer;
    RecordFieldBinder *m_binder;
    QPointer<BasePage> m_page;
    QLabel *m_imageState;
    QLabel *m_error;
    QPointer<ConfigStore> m_config;
    QComboBox *m_renderer = nullptr;
    QComboBox *m_selection = nullptr;
    QLabel *m_notice = nullptr;
};

} // namespace velmora
