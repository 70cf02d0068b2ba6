#pragma once

#include <QString>

#include <functional>
#include <optional>

class QToolButton;
class QWidget;

namespace velmora {

// Looks up a message by key with its English fallback.
using Translate = std::function<QString(const QString &key, const QString &fallback)>;
// The given lookup, or one that answers the fallback.
Translate orFallback(Translate translate);

// Asks the user for a line of text (title, label, preset); none when cancelled.
using Prompt = std::function<std::optional<QString>(const QString &title, const QString &label, const QString &preset)>;
// The given prompt, or a plain input dialog over `parent`.
Prompt orInputDialog(Prompt prompt, QWidget *parent);

// A flat header button showing a symbol, with its meaning as tooltip.
QToolButton *headerButton(const QString &symbol, const QString &tooltip, QWidget *parent);

} // namespace velmora
