/*
 * Declares the login widget, its inputs and the state it keeps. The client and the auth store are
 * held by reference and must outlive the view, while the QR flow and the form widgets belong to it
 * through Qt parenting. Besides reading the fields, outside code can drive the view through
 * setRegistering(), showQrTab() and submit(), the same functions its own buttons and tabs use.
 */
#pragma once

#include "api/net/session_messages.h"

#include <QJsonObject>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace velmora {

class ApiClient;
class AuthStore;
class QrLoginFlow;
class Clock;

// The login view: password login and registration, and the QR-code panel
// when the server offers it. Emits loggedIn() once a session exists; the
// router then goes to the console.
class LoginView : public QWidget
{
    Q_OBJECT
public:
    LoginView(ApiClient &client, AuthStore &auth, Clock &clock, MessageResolver resolve = {},
              QWidget *parent = nullptr);
    ~LoginView() override;

    // Form access for tests and screenshot mode.
    QLineEdit *usernameField() const { return m_username; }
    QLineEdit *passwordField() const { return m_password; }
    QLineEdit *emailField() const { return m_email; }
    QLineEdit *displayNameField() const { return m_displayName; }
    QPushButton *submitButton() const { return m_submit; }
    QString errorText() const;
    QString qrStatusText() const;
    bool isRegistering() const { return m_registering; }
    // False until the server's reply has made the tab bar available; until then showQrTab(true)
    // does nothing.
    bool qrTabAvailable() const;
    QrLoginFlow &qrFlow() const { return *m_qr; }

    void setRegistering(bool registering);
    void showQrTab(bool qr);
    // Does nothing while the auth store is loading, and stops at the first validation problem
    // without sending anything.
    void submit();

signals:
    void loggedIn();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildPasswordPage();
    QWidget *buildQrPage();
    void loadFeatures();
    void showDemoAccount(const QJsonObject &account);
    void showError(const QString &text);
    void refreshQrPanel();

    ApiClient &m_client;
    AuthStore &m_auth;
    MessageResolver m_resolve;
    // Created in the constructor as a Qt child, so qrFlow() can dereference it without a check.
    QrLoginFlow *m_qr;
    // Change it only through setRegistering(), which keeps the visible rows and button texts in
    // step.
    bool m_registering = false;
    // Records that the features were requested, not that a reply came.
    bool m_featuresAsked = false;

    // These pointers are filled while the constructor runs and the widgets are freed by their Qt
    // parents, so nothing here is deleted by hand.
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    QLineEdit *m_username = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_displayName = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_demoHint = nullptr;
    QPushButton *m_submit = nullptr;
    QPushButton *m_switchMode = nullptr;
    QLabel *m_qrStatus = nullptr;
    QLabel *m_qrImage = nullptr;
    QPushButton *m_qrOpen = nullptr;
    QPushButton *m_qrConfirm = nullptr;
    QPushButton *m_qrCancel = nullptr;
    QPushButton *m_qrRefresh = nullptr;
};

} // namespace velmora
