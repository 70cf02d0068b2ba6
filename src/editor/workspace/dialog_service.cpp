#include "editor/workspace/dialog_service.h"

#include "theme/message_catalog.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace velmora {

SaveChoice WidgetDialogService::showConfirmSave(const QString &title, const QString &message)
{
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::NoButton, m_parent);
    QPushButton *discard = box.addButton(msg(QStringLiteral("editor.dialog.discard")), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(msg(QStringLiteral("editor.dialog.cancel")), QMessageBox::RejectRole);
    QPushButton *save = box.addButton(msg(QStringLiteral("editor.dialog.save")), QMessageBox::AcceptRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == discard)
        return SaveChoice::Discard;
    return box.clickedButton() == save ? SaveChoice::Save : SaveChoice::Cancel;
}

std::optional<QString> WidgetDialogService::showPrompt(const QString &title, const QString &label,
                                                       const QString &value)
{
    bool ok = false;
    const QString text = QInputDialog::getText(m_parent, title, label, QLineEdit::Normal, value, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

bool WidgetDialogService::showConfirm(const QString &title, const QString &message)
{
    return QMessageBox::question(m_parent, title, message) == QMessageBox::Yes;
}

void WidgetDialogService::showError(const QString &message)
{
    QMessageBox::warning(m_parent, msg(QStringLiteral("editor.dialog.errorTitle")), message);
}

} // namespace velmora
