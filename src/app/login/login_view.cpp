/*
 * Builds the login card and joins its two ways in: a password form that can also register, and a
 * QR panel driven by QrLoginFlow. The first show event asks the server for its features, and the
 * reply decides whether registration, the QR tab and a demo account hint appear. submit()
 * validates locally and then calls the auth store, whose callback shows the error or emits
 * loggedIn(). The QR flow reports through signals, which refresh its panel or are passed on as
 * loggedIn(). Leaving the QR tab or hiding the view stops that flow.
 */
#include "app/login/login_view.h"

#include "app/login/login_form.h"
#include "app/login/qr_login_flow.h"
#include "api/net/api_client.h"
#include "api/net/failure_classifier.h"
#include "api/session/auth_store.h"

#include <QDesktopServices>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Plain text is forced because some of these labels show text from the server, such as the demo
// account; by default QLabel would detect markup in it and render it.
QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// An empty resolver is replaced by the default one, because the code below calls m_resolve without
// checking it. The QR flow is created in the initialiser list since buildQrPage() already reads
// its state.
LoginView::LoginView(ApiClient &client, AuthStore &auth, Clock &clock, MessageResolver resolve, QWidget *parent) :
    QWidget(parent),
    m_client(client),
    m_auth(auth),
    m_resolve(resolve ? std::move(resolve) : session_messages::defaultResolver()),
    m_qr(new QrLoginFlow(client, auth, clock, this))
{
    setObjectName(QStringLiteral("loginView"));
    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("loginCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the border and background to the card; bare properties would also
    // apply to its child widgets.
    card->setStyleSheet(QStringLiteral("QWidget#loginCard { background: palette(base); border: 1px solid palette(mid);"
                                       " border-radius: 8px; }"));
    card->setMinimumWidth(360);
    card->setMaximumWidth(400);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(28, 24, 28, 20);
    auto *title = plainLabel(card);
    title->setText(m_resolve(QStringLiteral("system.login.title")));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    layout->addWidget(title);
    m_demoHint = plainLabel(card);
    m_demoHint->setObjectName(QStringLiteral("demoHint"));
    m_demoHint->setWordWrap(true);
    m_demoHint->setVisible(false);
    layout->addWidget(m_demoHint);

    m_tabs = new QTabBar(card);
    m_tabs->addTab(m_resolve(QStringLiteral("system.login.tabPassword")));
    m_tabs->addTab(m_resolve(QStringLiteral("system.login.tabQr")));
    // Hidden until loadFeatures() learns that the server offers QR login. qrTabAvailable() reads
    // this visibility as its answer, so no separate flag is kept.
    m_tabs->setVisible(false);
    layout->addWidget(m_tabs);

    m_pages = new QStackedWidget(card);
    m_pages->addWidget(buildPasswordPage());
    m_pages->addWidget(buildQrPage());
    layout->addWidget(m_pages);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { showQrTab(index == 1); });
    // Needs both pages in the stack, because it sets a size policy on each of them.
    showQrTab(false);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(2);

    // Connected after buildQrPage(), as refreshQrPanel() uses the label and buttons made there.
    connect(m_qr, &QrLoginFlow::stateChanged, this, &LoginView::refreshQrPanel);
    connect(m_qr, &QrLoginFlow::loggedIn, this, &LoginView::loggedIn);
}

LoginView::~LoginView() = default;

// Builds one form for both signing in and registering; setRegistering() later shows or hides the
// rows that only registration needs.
QWidget *LoginView::buildPasswordPage()
{
    auto *page = new QWidget(this);
    auto *form = new QFormLayout(page);
    m_username = new QLineEdit(page);
    m_username->setObjectName(QStringLiteral("username"));
    m_password = new QLineEdit(page);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_email = new QLineEdit(page);
    m_email->setObjectName(QStringLiteral("email"));
    m_displayName = new QLineEdit(page);
    m_displayName->setObjectName(QStringLiteral("displayName"));
    form->addRow(m_resolve(QStringLiteral("system.login.username")), m_username);
    form->addRow(m_resolve(QStringLiteral("system.login.password")), m_password);
    form->addRow(m_resolve(QStringLiteral("system.login.email")), m_email);
    form->addRow(m_resolve(QStringLiteral("system.login.displayName")), m_displayName);
    m_error = plainLabel(page);
    m_error->setObjectName(QStringLiteral("loginError"));
    m_error->setStyleSheet(QStringLiteral("color: #d9363e;"));
    form->addRow(m_error);
    m_submit = new QPushButton(page);
    m_submit->setDefault(true);
    form->addRow(m_submit);
    m_switchMode = new QPushButton(page);
    m_switchMode->setFlat(true);
    form->addRow(m_switchMode);

    connect(m_submit, &QPushButton::clicked, this, &LoginView::submit);
    // A default button reacts to Enter only inside a QDialog, so Return in the password field is
    // connected on its own.
    connect(m_password, &QLineEdit::returnPressed, this, &LoginView::submit);
    connect(m_switchMode, &QPushButton::clicked, this, [this] { setRegistering(!m_registering); });
    // Must come last: it sets the texts of both buttons, clears the error label and reaches the
    // form layout through the email field.
    setRegistering(false);
    return page;
}

// Creates all four buttons up front; refreshQrPanel() then picks the ones that fit the flow's
// state, so nothing is added or removed later.
QWidget *LoginView::buildQrPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    m_qrImage = plainLabel(page);
    m_qrImage->setAlignment(Qt::AlignCenter);
    m_qrImage->setMinimumSize(200, 200);
    m_qrImage->setStyleSheet(QStringLiteral("border: 1px dashed #999;"));
    m_qrImage->setText(QStringLiteral("QR"));
    layout->addWidget(m_qrImage);
    m_qrStatus = plainLabel(page);
    m_qrStatus->setObjectName(QStringLiteral("qrStatus"));
    m_qrStatus->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_qrStatus);
    m_qrOpen = new QPushButton(m_resolve(QStringLiteral("system.login.qrOpen")), page);
    m_qrConfirm = new QPushButton(m_resolve(QStringLiteral("system.login.qrMockConfirm")), page);
    m_qrCancel = new QPushButton(m_resolve(QStringLiteral("system.login.qrMockCancel")), page);
    m_qrRefresh = new QPushButton(m_resolve(QStringLiteral("system.login.qrRefresh")), page);
    for (QPushButton *b : {m_qrOpen, m_qrConfirm, m_qrCancel, m_qrRefresh})
        layout->addWidget(b);
    // The QR page opens in the user's browser: no web content runs inside the client.
    connect(m_qrOpen, &QPushButton::clicked, this, [this] { QDesktopServices::openUrl(m_qr->wechatUrl()); });
    connect(m_qrConfirm, &QPushButton::clicked, this, [this] { m_qr->mockScan(true); });
    connect(m_qrCancel, &QPushButton::clicked, this, [this] { m_qr->mockScan(false); });
    connect(m_qrRefresh, &QPushButton::clicked, m_qr, &QrLoginFlow::start);
    // Sets the first visibility; without it all four buttons would show until the flow's first
    // state change.
    refreshQrPanel();
    return page;
}

// Works out the whole panel from the flow's current state and keeps nothing from the previous
// call, so it can run at any time and in any order of states.
void LoginView::refreshQrPanel()
{
    const QrLoginFlow::State s = m_qr->state();
    const QString key = m_qr->statusKey();
    m_qrStatus->setText(key.isEmpty() ? QString() : m_resolve(key));
    const bool live = s == QrLoginFlow::State::Pending || s == QrLoginFlow::State::Scanned;
    // While the code is live, a mock flow shows confirm and cancel, and a real one shows the
    // browser button if its address is valid. The two sets never appear together.
    m_qrOpen->setVisible(live && !m_qr->isMock() && m_qr->wechatUrl().isValid());
    m_qrConfirm->setVisible(live && m_qr->isMock());
    m_qrCancel->setVisible(live && m_qr->isMock());
    m_qrRefresh->setVisible(s == QrLoginFlow::State::Expired || s == QrLoginFlow::State::Cancelled
                            || s == QrLoginFlow::State::Failed);
}

// Switches the form between signing in and registering. Text typed into a field stays when its row
// is hidden; only the error is cleared, since it may concern the other mode.
void LoginView::setRegistering(bool registering)
{
    m_registering = registering;
    // The unchecked cast relies on buildPasswordPage() giving the email field's parent a
    // QFormLayout. Change the two together.
    auto *form = static_cast<QFormLayout *>(m_email->parentWidget()->layout());
    // setRowVisible() hides the row's label along with the field; hiding the field alone would
    // leave the label behind.
    form->setRowVisible(m_email, registering);
    form->setRowVisible(m_displayName, registering);
    m_submit->setText(
        m_resolve(registering ? QStringLiteral("system.login.registerSubmit") : QStringLiteral("system.login.submit")));
    m_switchMode->setText(
        m_resolve(registering ? QStringLiteral("system.login.toLogin") : QStringLiteral("system.login.toRegister")));
    m_error->clear();
}

bool LoginView::qrTabAvailable() const
{
    // isVisibleTo() tells whether the tabs would show once this view does, so the answer also
    // holds before the window is shown, when isVisible() would be false.
    return m_tabs->isVisibleTo(this);
}

// Selects a page and starts or stops the QR flow to match. A request for the QR page is ignored
// while its tab is unavailable; going back to the password page always works.
void LoginView::showQrTab(bool qr)
{
    if (qr && !qrTabAvailable())
        return;
    // Otherwise setCurrentIndex() would emit currentChanged and call this function again from
    // within itself.
    const QSignalBlocker block(m_tabs);
    m_tabs->setCurrentIndex(qr ? 1 : 0);
    m_pages->setCurrentIndex(qr ? 1 : 0);
    // The card takes the height of the page shown, not of the tallest one.
    for (int i = 0; i < m_pages->count(); ++i) {
        // The stack's size hint is the largest of its pages, but a page with the Ignored policy
        // adds nothing to it.
        const QSizePolicy::Policy policy = i == m_pages->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        m_pages->widget(i)->setSizePolicy(policy, policy);
    }
    // Reached even when the page does not change, so two calls with true call start() twice.
    if (qr)
        m_qr->start();
    else
        m_qr->stop();
}

QString LoginView::errorText() const
{
    return m_error->text();
}

QString LoginView::qrStatusText() const
{
    return m_qrStatus->text();
}

void LoginView::showError(const QString &text)
{
    m_error->setText(text);
}

void LoginView::submit()
{
    // Disabling the button is not enough, because Return in the password field also leads here.
    if (m_auth.loading())
        return;
    // The password is taken exactly as typed, since spaces in it count. The username is also left
    // raw here; validation trims its own copy and the calls below trim it again.
    const LoginFormInput input{m_username->text(), m_password->text(), m_email->text().trimmed(),
                               m_displayName->text().trimmed()};
    const QString problem = validateLoginForm(input, m_registering);
    if (!problem.isEmpty()) {
        showError(m_resolve(problem));
        return;
    }
    showError({});
    // Disabled before the request goes out, so a callback that runs at once still leaves the
    // button enabled.
    m_submit->setEnabled(false);
    auto done = [this](const Status &s) {
        m_submit->setEnabled(true);
        if (!s.ok()) {
            // Shown as it is, unlike a validation problem, which is a message key and goes through
            // m_resolve first.
            showError(s.error());
            return;
        }
        // Cleared only on success and before loggedIn(), so the password is gone when the view is
        // next shown, while a failed attempt keeps it for another try.
        m_password->clear();
        emit loggedIn();
    };
    if (m_registering)
        m_auth.registerUser({input.username.trimmed(), input.password, input.email, input.displayName}, done);
    else
        m_auth.login(input.username.trimmed(), input.password, done);
}

// Asks at most once per view. The flag is set before the request and never reset, so neither a
// second show event nor a failed reply leads to another request.
void LoginView::loadFeatures()
{
    if (m_featuresAsked)
        return;
    m_featuresAsked = true;
    m_client.get(QStringLiteral("/auth/features"), {}, {.silent = true})->then(this, [this](const ApiOutcome &o) {
        // A failed request leaves an empty object, and the defaults below decide: registration
        // stays on offer, while the QR tab and the demo hint do not appear.
        const QJsonObject features = o.ok ? envelopeData(o.response.body).toObject() : QJsonObject();
        showDemoAccount(features.value(u"demoAccount").toObject());
        // Offer registration only where the server accepts it.
        m_switchMode->setVisible(features.value(u"registrationEnabled").toBool(true));
        const bool wechat = features.value(u"wechatLoginEnabled").toBool();
        m_tabs->setVisible(wechat);
        // With the tab bar hidden there would be no way back from the QR page, so the password
        // page is selected.
        if (!wechat)
            showQrTab(false);
    });
}

// A demo server on this machine names its account, so a first-time user can sign in.
void LoginView::showDemoAccount(const QJsonObject &account)
{
    // A missing or non-string value becomes empty, and the hint is then left out, as half an
    // account is of no use.
    const QString user = account.value(u"username").toString();
    const QString password = account.value(u"password").toString();
    if (user.isEmpty() || password.isEmpty())
        return;
    m_demoHint->setText(m_resolve(QStringLiteral("system.login.demoHint"))
                            .replace(QLatin1String("{username}"), user)
                            .replace(QLatin1String("{password}"), password));
    m_demoHint->setVisible(true);
    // The reply may arrive while the user is typing, so an existing name is kept. The password is
    // only shown in the hint, not filled in.
    if (m_username->text().isEmpty())
        m_username->setText(user);
}

// Asking here instead of in the constructor means that a view which is never shown sends no
// request.
void LoginView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadFeatures();
}

void LoginView::hideEvent(QHideEvent *event)
{
    // Keeps the QR flow from running on behind a view that nobody sees.
    m_qr->stop();
    QWidget::hideEvent(event);
}

} // namespace velmora
