#pragma once

#include <QHash>
#include <QString>

#include <functional>

class QDialog;
class QDialogButtonBox;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace velmora::view_kit {

// A console view's outer layout with the console's margins.
QVBoxLayout *viewRoot(QWidget *view);
// The view's large bold title.
QLabel *viewTitle(const QString &messageKey, QWidget *parent);
// A red line for errors, hidden until it has text when `hidden`.
QLabel *errorLabel(QWidget *parent, bool hidden = false);
// Save and cancel: save calls `onSave` (which decides when to close), cancel rejects.
QDialogButtonBox *saveCancel(QDialog *dialog, std::function<void()> onSave);
// A frame that shows the view `make` builds and builds it anew when the language
// changes, so every text follows the language (the view reloads its data).
QWidget *followLanguage(QWidget *parent, std::function<QWidget *(QWidget *parent)> make);
// A message with {name} arguments filled in.
QString text(const char *key, const QHash<QString, QString> &args);

} // namespace velmora::view_kit
