#pragma once

#include <QDialog>
#include <QJsonObject>

#include <memory>

class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class ProfileService;
class Clock;
class WindowSession;

// The user's settings: profile (display name, e-mail) and password change.
class ProfileDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int SUCCESS_SHOWN_MS = 2000;

    ProfileDialog(ProfileService &service, Clock &clock, const QJsonObject &user, const QString &role,
                  QWidget *parent = nullptr);
    ProfileDialog(std::unique_ptr<ProfileService> service, Clock &clock, const QJsonObject &user, const QString &role,
                  QWidget *parent = nullptr);
    ~ProfileDialog() override;

    QString profileMessage() const;
    QString passwordMessage() const;

    QLineEdit *displayNameEdit() const { return m_displayName; }
    QLineEdit *emailEdit() const { return m_email; }
    QLineEdit *oldPasswordEdit() const { return m_oldPassword; }
    QLineEdit *newPasswordEdit() const { return m_newPassword; }
    QLineEdit *confirmPasswordEdit() const { return m_confirmPassword; }
    void saveProfile();
    void changePassword();

signals:
    // The reply's data, to be merged into the session's user.
    void profileSaved(const QJsonObject &data);

protected:
    void done(int result) override;

private:
    enum class Tone { Success, Error };
    void retranslate();
    void show(QLabel *label, const QString &text, Tone tone);
    void clearMessages();

    std::unique_ptr<ProfileService> m_ownedService;
    ProfileService &m_service;
    Clock &m_clock;
    QString m_role;
    QLabel *m_roleLabel;
    QLabel *m_roleValue;
    QGroupBox *m_profileBox;
    QGroupBox *m_passwordBox;
    QFormLayout *m_profileForm;
    QFormLayout *m_passwordForm;
    QLineEdit *m_displayName;
    QLineEdit *m_email;
    QLineEdit *m_oldPassword;
    QLineEdit *m_newPassword;
    QLineEdit *m_confirmPassword;
    QPushButton *m_saveProfile;
    QPushButton *m_changePassword;
    QLabel *m_profileMessage;
    QLabel *m_passwordMessage;
    QString m_profileKey, m_passwordKey;   // shown keys, re-translated on a language switch
    QString m_profileText, m_passwordText; // server texts shown as they are
};

// Opens the dialog over `parent` for the session's user, talking to the session's
// server; a saved profile updates the session's user. The console and the editor
// (through the host) open it so.
void openProfileDialog(WindowSession &session, Clock &clock, QWidget *parent);

} // namespace velmora
