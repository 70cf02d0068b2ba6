/*
 * Supplies working defaults for a panel's message lookup and text prompt, so code that got an
 * empty function can still call one, and builds flat header buttons.
 */
#include "editor/tools/panels/panel_support.h"

#include <QInputDialog>
#include <QPointer>
#include <QToolButton>

namespace velmora {

Translate orFallback(Translate translate)
{
    if (translate)
        return translate;
    return [](const QString &, const QString &fallback) { return fallback; };
}

Prompt orInputDialog(Prompt prompt, QWidget *parent)
{
    if (prompt)
        return prompt;
    // The lambda may outlive the widget, so it holds a QPointer: once the widget is destroyed this
    // reads as null and the dialog opens without a parent.
    return [guard = QPointer<QWidget>(parent)](const QString &title, const QString &label,
                                               const QString &preset) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(guard, title, label, QLineEdit::Normal, preset, &ok);
        if (!ok)
            return std::nullopt;
        return text;
    };
}

QToolButton *headerButton(const QString &symbol, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(symbol);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    return button;
}

} // namespace velmora
