#pragma once

#include <QString>
#include <QWidget>

namespace velmora {

struct StartupError
{
    QString title; // empty: the plain error form
    QString message;
    QString file;
    int line = -1; // -1: unknown
    int column = -1;
    QString stack;

    // "file:line:column", "?" for an unknown line or column.
    QString source() const;
    // A failed asynchronous start-up step.
    static StartupError unhandledRejection(const QString &reason, const QString &stack = QString());
};

// Replaces the boot screen when the window fails before its first view.
class StartupErrorPanel : public QWidget
{
    Q_OBJECT
public:
    explicit StartupErrorPanel(const StartupError &error, QWidget *parent = nullptr);

    // The panel's text as the user sees it.
    QString displayedText() const;

private:
    QString m_text;
};

} // namespace velmora
