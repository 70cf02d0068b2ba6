/*
 * Builds the modal box and the service that opens it over a window. The convenience calls fill in
 * Options and end in showMessageBox, which returns at once; the answer comes later through the
 * done callback. Empty titles and button texts are replaced by resolved messages.
 */
#include "api/ui/message_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    // QLabel guesses the format by default and would render "<b>x</b>" as bold; fixed to plain
    // text, it shows the tags as typed.
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    return label;
}

} // namespace

MessageBox::MessageBox(const Options &options, const MessageResolver &resolve, QWidget *parent) : QDialog(parent)
{
    setModal(true);
    // With a fixed width and wrapping labels, long messages make the box taller, not wider.
    setFixedWidth(380);
    // No window frame means no system title bar, hence the title and close button built below.
    setWindowFlag(Qt::FramelessWindowHint);
    auto *layout = new QVBoxLayout(this);

    auto *header = new QHBoxLayout;
    m_title = plainLabel(options.title.isEmpty() ? resolve(QStringLiteral("system.messageBox.title")) : options.title,
                         this);
    m_title->setObjectName(QStringLiteral("messageBoxTitle"));
    // Other types, "info" among them, keep the default title style.
    if (options.type == u"warning" || options.type == u"error")
        m_title->setStyleSheet(QStringLiteral("color: #d9363e; font-weight: bold;"));
    else if (options.type == u"success")
        m_title->setStyleSheet(QStringLiteral("color: #389e0d; font-weight: bold;"));
    auto *close = new QToolButton(this);
    close->setText(QStringLiteral("×"));
    close->setAutoRaise(true);
    // Closing counts as a refusal: it ends in reject, as the cancel button does, so done receives
    // false.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(m_title, 1);
    header->addWidget(close);
    layout->addLayout(header);

    m_message = plainLabel(options.message, this);
    m_message->setObjectName(QStringLiteral("messageBoxMessage"));
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_message);

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    if (options.showCancelButton) {
        auto *cancel = new QPushButton(options.cancelText.isEmpty()
                                           ? resolve(QStringLiteral("system.messageBox.cancel"))
                                           : options.cancelText,
                                       this);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        footer->addWidget(cancel);
    }
    auto *confirm = new QPushButton(options.confirmText.isEmpty() ? resolve(QStringLiteral("system.messageBox.confirm"))
                                                                  : options.confirmText,
                                    this);
    // Enter confirms the box.
    confirm->setDefault(true);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(confirm);
    layout->addLayout(footer);
}

QString MessageBox::titleText() const
{
    return m_title->text();
}

QString MessageBox::messageText() const
{
    return m_message->text();
}

MessageBoxService::MessageBoxService(QWidget *window, MessageResolver resolve, QObject *parent) :
    QObject(parent),
    m_window(window),
    m_resolve(resolve ? std::move(resolve) : session_messages::defaultResolver())
{
}

void MessageBoxService::showMessageBox(const MessageBox::Options &options, std::function<void(bool)> done)
{
    auto *box = new MessageBox(options, m_resolve, m_window);
    // The box frees itself on closing, and the QPointer in m_current then turns null, so current()
    // does not dangle. A second box replaces m_current while the first stays open.
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_current = box;
    // finished follows both accept and reject, so one connection covers both answers. It is made
    // before open so that no result is missed.
    connect(box, &QDialog::finished, this, [done](int result) {
        if (done)
            done(result == QDialog::Accepted);
    });
    // Unlike exec, open starts no nested event loop, so code after showMessageBox runs while the
    // box is still on screen.
    box->open();
}

void MessageBoxService::showConfirm(const QString &message, std::function<void(bool)> done, const QString &title)
{
    // Options is filled by position: title, message, type, cancel flag, confirm text, cancel text.
    // Reordering its members would change what these values mean.
    showMessageBox({title.isEmpty() ? m_resolve(QStringLiteral("system.messageBox.confirm")) : title,
                    message,
                    QStringLiteral("warning"),
                    true,
                    {},
                    {}},
                   std::move(done));
}

void MessageBoxService::showAlert(const QString &message, const QString &title, const QString &type)
{
    // No cancel button and no callback, as an alert has no answer to report.
    showMessageBox({title, message, type, false, {}, {}});
}

void MessageBoxService::showError(const QString &message, const QString &title)
{
    showAlert(message, title.isEmpty() ? m_resolve(QStringLiteral("system.messageBox.error")) : title,
              QStringLiteral("error"));
}

void MessageBoxService::showSuccess(const QString &message, const QString &title)
{
    showAlert(message, title.isEmpty() ? m_resolve(QStringLiteral("system.messageBox.success")) : title,
              QStringLiteral("success"));
}

} // namespace velmora
