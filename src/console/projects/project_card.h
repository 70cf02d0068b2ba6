/*
 * Declares the project card, a widget that shows one project record and reports button clicks as
 * signals. The signals carry no arguments, so a listener takes the id from projectId(). A cover
 * picture may follow later through setCover().
 */
#pragma once

#include <QFrame>
#include <QJsonObject>

class QLabel;
class QPushButton;

namespace velmora {

// One project in the list: cover, badges, figures and its actions.
class ProjectCard : public QFrame
{
    Q_OBJECT
public:
    ProjectCard(const QJsonObject &project, bool isDefault, qint64 nowMs, QWidget *parent = nullptr);

    QString projectId() const { return m_id; }
    void setCover(const QPixmap &picture);

signals:
    void openRequested();
    void manageRequested();
    void editRequested();
    void deleteRequested();
    void toggleEnabledRequested();
    void toggleDefaultRequested();

private:
    QPushButton *action(const QString &key, void (ProjectCard::*signal)());

    QString m_id;
    QLabel *m_cover;
};

} // namespace velmora
