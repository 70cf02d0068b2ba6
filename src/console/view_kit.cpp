/*
 * Small factories for parts that console views and dialogs share. What they return belongs to the
 * parent passed in. Titles and buttons read their text once on creation, so a view made from them
 * follows a language change only when it is built again, which is what followLanguage() does.
 */
#include "console/view_kit.h"

#include "core/i18n/message_catalog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::view_kit {

// Installs the layout on the view; a widget takes just one, so call this once per view.
QVBoxLayout *viewRoot(QWidget *view)
{
    auto *root = new QVBoxLayout(view);
    root->setContentsMargins(20, 16, 20, 16);
    return root;
}

QLabel *viewTitle(const QString &messageKey, QWidget *parent)
{
    auto *title = new QLabel(msg(messageKey), parent);
    QFont f = title->font();
    f.setPixelSize(20);
    f.setBold(true);
    title->setFont(f);
    return title;
}

// Setting a text does not reveal a hidden label; the caller has to make it visible.
QLabel *errorLabel(QWidget *parent, bool hidden)
{
    auto *label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("color:#f5222d"));
    label->setWordWrap(true);
    label->setVisible(!hidden);
    return label;
}

QDialogButtonBox *saveCancel(QDialog *dialog, std::function<void()> onSave)
{
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *save = buttons->addButton(msg(QStringLiteral("system.projects.save")), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("dialogSave"));
    buttons->addButton(msg(QStringLiteral("system.projects.cancel")), QDialogButtonBox::RejectRole);
    // The accept button is not tied to QDialog::accept, so the dialog stays open after a failed
    // save unless onSave closes it.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, std::move(onSave));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QWidget *followLanguage(QWidget *parent, std::function<QWidget *(QWidget *parent)> make)
{
    auto *frame = new QWidget(parent);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget *first = make(frame);
    // A null result means there is nothing to show: the frame is removed and the caller gets null,
    // so check the return value.
    if (!first) {
        delete frame;
        return nullptr;
    }
    layout->addWidget(first);
    // The frame is the connection's context, so the slot is gone once the frame is deleted and its
    // captured frame and layout pointers stay valid.
    QObject::connect(&MessageCatalog::instance(), &MessageCatalog::localeChanged, frame,
                     [frame, layout, make = std::move(make)] {
                         while (QLayoutItem *item = layout->takeAt(0)) {
                             if (QWidget *old = item->widget()) {
                                 // The language change may have been started from inside the old
                                 // view, so it is deleted only once control is back in the event
                                 // loop. Hiding it keeps it from showing beside its successor
                                 // until then.
                                 old->hide();
                                 old->deleteLater();
                             }
                             delete item;
                         }
                         // If make returns null here, the frame stays empty but connected, and the
                         // next change tries again.
                         if (QWidget *fresh = make(frame))
                             layout->addWidget(fresh);
                     });
    return frame;
}

QString text(const char *key, const QHash<QString, QString> &args)
{
    return MessageCatalog::instance().translate(QLatin1String(key), args);
}

} // namespace velmora::view_kit
