/*
 * Lays out a start-up failure as a heading, an optional detail line and an optional read-only
 * stack. A titled error shows its message as the detail, while an untitled one uses the message as
 * heading and the source position as detail. The same strings are gathered along the way, so the
 * plain text follows the order on screen.
 */
#include "app/startup_error_panel.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace velmora {

QString StartupError::source() const
{
    const auto number = [](int n) { return n < 0 ? QStringLiteral("?") : QString::number(n); };
    return file + QLatin1Char(':') + number(line) + QLatin1Char(':') + number(column);
}

StartupError StartupError::unhandledRejection(const QString &reason, const QString &stack)
{
    StartupError e;
    // Having a title selects the titled form, so the unset file and position are never shown.
    e.title = QStringLiteral("Unhandled Promise Rejection");
    e.message = reason;
    e.stack = stack;
    return e;
}

StartupErrorPanel::StartupErrorPanel(const StartupError &error, QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("velmora--StartupErrorPanel, QWidget#startupErrorPanel { background: #1a1a1a; }"
                                 "QLabel { color: #f56c6c; } QLabel#detail { color: #e5eaf3; }"
                                 "QPlainTextEdit { background: #262727; color: #cfd3dc; border: 1px solid #4c4d4f; }"));
    // The "#startupErrorPanel" selector in the style sheet above depends on this name.
    setObjectName(QStringLiteral("startupErrorPanel"));

    const QString heading = error.title.isEmpty() ? error.message : error.title;
    QStringList lines{heading};
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(48, 48, 48, 48);
    auto *title = new QLabel(heading, this);
    QFont big = title->font();
    big.setPixelSize(20);
    big.setBold(true);
    title->setFont(big);
    title->setWordWrap(true);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(title);

    QString detail;
    // With no title the message is already the heading, so it isn't repeated. If the file is empty
    // too, the detail line is left out.
    if (!error.title.isEmpty())
        detail = error.message;
    else if (!error.file.isEmpty())
        detail = error.source();
    if (!detail.isEmpty()) {
        auto *label = new QLabel(detail, this);
        // Matches "QLabel#detail" in the style sheet, which gives this line a different colour
        // from the heading.
        label->setObjectName(QStringLiteral("detail"));
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
        lines.append(detail);
    }
    if (!error.stack.isEmpty()) {
        auto *stack = new QPlainTextEdit(error.stack, this);
        stack->setReadOnly(true);
        layout->addWidget(stack, 1);
        lines.append(error.stack);
    } else {
        // Fills the space the stack would take, which keeps the labels at the top.
        layout->addStretch(1);
    }
    m_text = lines.join(QLatin1Char('\n'));
}

QString StartupErrorPanel::displayedText() const
{
    return m_text;
}

} // namespace velmora
