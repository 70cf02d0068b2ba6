#pragma once

#include <QJsonObject>
#include <QWidget>

class QLabel;
class QToolButton;

namespace velmora {

// The signed-in user at the right of the header: an avatar letter, the name,
// and a menu with the profile and logout.
class UserMenu : public QWidget
{
    Q_OBJECT
public:
    explicit UserMenu(QWidget *parent = nullptr);

    void setUser(const QJsonObject &user);
    // Display name, else user name, else the "admin" text.
    static QString displayName(const QJsonObject &user);
    static QString avatarText(const QString &name);

    QString shownName() const;
    QString avatar() const;
    QToolButton *button() const { return m_button; }
    void retranslate();

signals:
    void profileRequested();
    void logoutRequested();

private:
    QJsonObject m_user;
    QLabel *m_avatar;
    QToolButton *m_button;
};

} // namespace velmora
