/*
 * Builds the settings dialog, sends profile edits and password changes through a ProfileService,
 * and shows each outcome in a message label under its form. The constructor creates the widgets
 * without most of their texts, and retranslate fills those in, both at the end of construction and
 * on each locale change. A request disables its button until the reply callback runs. That
 * callback records a message key, or clears it for server text, and passes the text to show, which
 * hides successes again after a delay. openProfileDialog wires the dialog to the session, so saved
 * data flows back into the AuthStore.
 */
#include "console/profile_dialog.h"

#include "console/console_api.h"
#include "console/profile_rules.h"
#include "core/base/clock.h"
#include "api/session/auth_store.h"
#include "api/session/window_session.h"
#include "core/i18n/message_catalog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

QLineEdit *passwordEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// Starts hidden so that an empty label takes no room in the form; show reveals it once there is
// text.
QLabel *messageLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->hide();
    return label;
}

} // namespace

ProfileDialog::ProfileDialog(ProfileService &service, Clock &clock, const QJsonObject &user, const QString &role,
                             QWidget *parent) :
    QDialog(parent),
    m_service(service),
    m_clock(clock),
    m_role(role)
{
    setMinimumWidth(420);
    auto *root = new QVBoxLayout(this);
    auto *roleRow = new QHBoxLayout;
    m_roleLabel = new QLabel(this);
    m_roleValue = new QLabel(this);
    m_roleValue->setObjectName(QStringLiteral("roleValue"));
    roleRow->addWidget(m_roleLabel);
    roleRow->addWidget(m_roleValue, 1);
    root->addLayout(roleRow);

    m_profileBox = new QGroupBox(this);
    m_profileForm = new QFormLayout(m_profileBox);
    m_displayName = new QLineEdit(user.value(QStringLiteral("displayName")).toString(), m_profileBox);
    m_email = new QLineEdit(user.value(QStringLiteral("email")).toString(), m_profileBox);
    m_saveProfile = new QPushButton(m_profileBox);
    m_profileMessage = messageLabel(m_profileBox);
    m_profileForm->addRow(QString(), m_displayName);
    m_profileForm->addRow(QString(), m_email);
    m_profileForm->addRow(QString(), m_saveProfile);
    // Added without a caption, the message spans both columns of the form.
    m_profileForm->addRow(m_profileMessage);
    root->addWidget(m_profileBox);

    m_passwordBox = new QGroupBox(this);
    m_passwordForm = new QFormLayout(m_passwordBox);
    m_oldPassword = passwordEdit(m_passwordBox);
    m_newPassword = passwordEdit(m_passwordBox);
    m_confirmPassword = passwordEdit(m_passwordBox);
    m_changePassword = new QPushButton(m_passwordBox);
    m_passwordMessage = messageLabel(m_passwordBox);
    m_passwordForm->addRow(QString(), m_oldPassword);
    m_passwordForm->addRow(QString(), m_newPassword);
    m_passwordForm->addRow(QString(), m_confirmPassword);
    m_passwordForm->addRow(QString(), m_changePassword);
    m_passwordForm->addRow(m_passwordMessage);
    root->addWidget(m_passwordBox);

    connect(m_saveProfile, &QPushButton::clicked, this, &ProfileDialog::saveProfile);
    connect(m_changePassword, &QPushButton::clicked, this, &ProfileDialog::changePassword);
    connect(&MessageCatalog::instance(), &MessageCatalog::localeChanged, this, &ProfileDialog::retranslate);
    // Must come after all widgets exist, because retranslate dereferences them.
    retranslate();
}

// Delegates with a reference to the service while the parameter still owns it. Ownership moves to
// m_ownedService only in the body, which leaves the object's address, and so m_service, unchanged.
ProfileDialog::ProfileDialog(std::unique_ptr<ProfileService> service, Clock &clock, const QJsonObject &user,
                             const QString &role, QWidget *parent) :
    ProfileDialog(*service, clock, user, role, parent)
{
    m_ownedService = std::move(service);
}

// Defined here because destroying the unique_ptr needs the complete ProfileService, which the
// header only forward declares.
ProfileDialog::~ProfileDialog() = default;

QString ProfileDialog::profileMessage() const
{
    // isHidden looks at the label's own flag, so the text is reported even while the dialog itself
    // is not on screen.
    return m_profileMessage->isHidden() ? QString() : m_profileMessage->text();
}

QString ProfileDialog::passwordMessage() const
{
    return m_passwordMessage->isHidden() ? QString() : m_passwordMessage->text();
}

void ProfileDialog::retranslate()
{
    setWindowTitle(msg(QStringLiteral("system.layout.userSettings")));
    m_roleLabel->setText(msg(QStringLiteral("system.layout.role")));
    m_roleValue->setText(profile_rules::roleLabel(m_role, [](const QString &key) { return msg(key); }));
    m_profileBox->setTitle(msg(QStringLiteral("system.layout.profile")));
    m_passwordBox->setTitle(msg(QStringLiteral("system.layout.changePassword")));
    const auto label = [](QFormLayout *form, QWidget *field, const char *key) {
        if (auto *l = qobject_cast<QLabel *>(form->labelForField(field)))
            l->setText(msg(QLatin1String(key)));
    };
    label(m_profileForm, m_displayName, "system.layout.displayName");
    label(m_profileForm, m_email, "system.layout.email");
    label(m_passwordForm, m_oldPassword, "system.layout.oldPassword");
    label(m_passwordForm, m_newPassword, "system.layout.newPassword");
    label(m_passwordForm, m_confirmPassword, "system.layout.confirmPassword");
    m_saveProfile->setText(msg(QStringLiteral("system.layout.saveProfile")));
    m_changePassword->setText(msg(QStringLiteral("system.layout.changePassword")));
    // A non-empty key marks a message from the catalog, which can be looked up again in the new
    // language. Server text has an empty key and stays as it arrived.
    if (!m_profileKey.isEmpty())
        m_profileMessage->setText(msg(m_profileKey));
    if (!m_passwordKey.isEmpty())
        m_passwordMessage->setText(msg(m_passwordKey));
}

// Puts a message in one of the two labels, and hides the label when the text is empty. Errors stay
// until replaced or cleared, successes go after SUCCESS_SHOWN_MS. Within this class the name hides
// QWidget::show.
void ProfileDialog::show(QLabel *label, const QString &text, Tone tone)
{
    label->setText(text);
    label->setProperty("tone", tone == Tone::Success ? "success" : "error");
    label->setStyleSheet(tone == Tone::Success ? QStringLiteral("color: #52c41a;") : QStringLiteral("color: #f5222d;"));
    label->setVisible(!text.isEmpty());
    if (tone != Tone::Success)
        return;
    // The label may be gone when the timer fires, hence the guarded pointer.
    QPointer<QLabel> guard(label);
    m_clock.schedule(SUCCESS_SHOWN_MS, label, [this, guard, text] {
        // A different text means a newer message has taken the label, for example an error within
        // the 2000 ms, and this timer must leave it alone.
        if (guard && guard->text() == text) {
            // The key is dropped together with the label, so a later locale change does not refill
            // a hidden message.
            guard->hide();
            (guard == m_profileMessage ? m_profileKey : m_passwordKey).clear();
        }
    });
}

void ProfileDialog::saveProfile()
{
    // Blank fields are left out of the body, so emptying a field does not send an empty value.
    const QJsonObject body = profile_rules::profileUpdate(m_displayName->text(), m_email->text());
    // Keeps a second click from sending another request before the reply, which enables the button
    // again on success and failure alike.
    m_saveProfile->setEnabled(false);
    m_service.updateProfile(body, this, [this](bool ok, const QJsonObject &data, const QString &message) {
        m_saveProfile->setEnabled(true);
        if (ok) {
            // The key is set before show because the text is looked up from it, and retranslate
            // needs it later.
            m_profileKey = QStringLiteral("system.layout.profileSaved");
            show(m_profileMessage, msg(m_profileKey), Tone::Success);
            emit profileSaved(data);
        } else {
            // The server's own message wins. Only without one does the generic key apply, and an
            // empty key stops retranslate from overwriting the server's text.
            m_profileKey = message.isEmpty() ? QStringLiteral("system.layout.saveFailed") : QString();
            show(m_profileMessage, message.isEmpty() ? msg(m_profileKey) : message, Tone::Error);
        }
    });
}

void ProfileDialog::changePassword()
{
    // Local checks come first: a refusal is itself a message key and ends here without a request.
    const QString refusal = profile_rules::passwordChangeError(m_oldPassword->text(), m_newPassword->text(),
                                                               m_confirmPassword->text());
    if (!refusal.isEmpty()) {
        m_passwordKey = refusal;
        show(m_passwordMessage, msg(refusal), Tone::Error);
        return;
    }
    // Passwords go out exactly as typed, without trimming, unlike the profile fields.
    const QJsonObject body{{QStringLiteral("oldPassword"), m_oldPassword->text()},
                           {QStringLiteral("newPassword"), m_newPassword->text()},
                           {QStringLiteral("confirmPassword"), m_confirmPassword->text()}};
    m_changePassword->setEnabled(false);
    m_service.changePassword(body, this, [this](bool ok, const QJsonObject &, const QString &message) {
        m_changePassword->setEnabled(true);
        if (ok) {
            m_passwordKey = QStringLiteral("system.layout.passwordChanged");
            show(m_passwordMessage, msg(m_passwordKey), Tone::Success);
            // The inputs are emptied only on success; after a failure they stay for another try.
            m_oldPassword->clear();
            m_newPassword->clear();
            m_confirmPassword->clear();
        } else {
            m_passwordKey = message.isEmpty() ? QStringLiteral("system.layout.passwordChangeFailed") : QString();
            show(m_passwordMessage, message.isEmpty() ? msg(m_passwordKey) : message, Tone::Error);
        }
    });
}

// Clears keys as well as texts, otherwise the next locale change would write the old messages back
// into the labels.
void ProfileDialog::clearMessages()
{
    m_profileKey.clear();
    m_passwordKey.clear();
    m_profileMessage->clear();
    m_profileMessage->hide();
    m_passwordMessage->clear();
    m_passwordMessage->hide();
}

// QDialog's accept and reject both end in done, so messages are cleared whichever way the dialog
// finishes.
void ProfileDialog::done(int result)
{
    clearMessages();
    QDialog::done(result);
}

// The dialog lives on the heap because open returns at once; WA_DeleteOnClose frees it. It keeps a
// reference to the clock, which must therefore outlive it.
void openProfileDialog(WindowSession &session, Clock &clock, QWidget *parent)
{
    AuthStore &auth = session.auth();
    auto *dialog = new ProfileDialog(std::make_unique<ApiProfileService>(session.client()), clock, auth.user(),
                                     auth.role(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &ProfileDialog::profileSaved, &auth, &AuthStore::mergeIntoUser);
    dialog->open();
}

} // namespace velmora
