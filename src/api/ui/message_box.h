#pragma once

#include "api/net/message_presenter.h"
#include "api/net/session_messages.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;

namespace velmora {

// The one modal box for errors and confirmations. Title and message are
// always plain text: server messages may contain markup that must not render.
class MessageBox : public QDialog
{
    Q_OBJECT
public:
    struct Options
    {
        QString title;
        QString message;
        QString type; // "info", "warning", "error", "success"
        bool showCancelButton = true;
        QString confirmText;
        QString cancelText;
    };

    MessageBox(const Options &options, const MessageResolver &resolve, QWidget *parent = nullptr);

    QString titleText() const;
    QString messageText() const;

private:
    QLabel *m_title;
    QLabel *m_message;
};

// Shows message boxes over a window; resolves to true on confirm.
class MessageBoxService : public QObject, public MessagePresenter
{
    Q_OBJECT
public:
    explicit MessageBoxService(QWidget *window, MessageResolver resolve = {}, QObject *parent = nullptr);

    void showMessageBox(const MessageBox::Options &options, std::function<void(bool)> done = {});
    void showConfirm(const QString &message, std::function<void(bool)> done, const QString &title = {});
    void showAlert(const QString &message, const QString &title = {}, const QString &type = QStringLiteral("info"));
    void showError(const QString &message, const QString &title) override;
    void showSuccess(const QString &message, const QString &title = {});

    // The box on screen, if any (tests and screenshots).
    MessageBox *current() const { return m_current; }

private:
    QWidget *m_window;
    MessageResolver m_resolve;
    QPointer<MessageBox> m_current;
};

} // namespace velmora
