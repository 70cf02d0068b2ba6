#pragma once

#include "console/projects/project_form.h"

#include <QDialog>
#include <QJsonObject>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velmora {

class ProjectStore;
class RestGateway;

// Create or edit one project: the form with its limits, the cover picture
// and the location. Saving goes through the project store.
class ProjectDialog : public QDialog
{
    Q_OBJECT
public:
    // Opens the location picker on the typed coordinates; answers false when cancelled.
    using PickLocation = std::function<bool(QWidget *parent, QString &longitude, QString &latitude)>;

    // `project` empty: create.
    ProjectDialog(ProjectStore &store, RestGateway &gateway, const QJsonObject &project, PickLocation pick,
                  QWidget *parent = nullptr);

    bool creating() const { return m_id.isEmpty(); }
    ProjectForm form() const;
    // Takes a picture file; answers the refusal's message key, empty when taken.
    QString chooseCover(const QString &filePath);
    void setCurrentCover(const QPixmap &picture);
    QString errorText() const;

signals:
    // A new project exists under this code.
    void created(const QString &projectId);

private:
    void submit();
    void fail(const QString &text);
    void uploadCover(const QString &projectId, std::function<void(bool ok)> done);

    ProjectStore &m_store;
    RestGateway &m_gateway;
    QString m_id;
    PickLocation m_pick;
    QLineEdit *m_name, *m_pid, *m_version, *m_address, *m_longitude, *m_latitude, *m_owner;
    QPlainTextEdit *m_description;
    QCheckBox *m_enabled;
    QLabel *m_cover;
    QLabel *m_error;
    QPushButton *m_save;
    QByteArray m_coverBytes;
    QString m_coverName, m_coverType;
};

} // namespace velmora
