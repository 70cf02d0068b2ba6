/*
 * Asks the user through modal Qt dialogs and turns each outcome into a plain value. Every dialog
 * is built on the stack over m_parent, run with exec, and read before it goes out of scope, so
 * callers block until the user answers. Where an optional is returned, an empty optional means the
 * user backed out, which differs from an empty string. The standard captions come from the message
 * tables, with built-in texts as a fallback.
 */
#include "editor/workspace/dialog_service.h"

#include "editor/workspace/page_template_gallery.h"

#include "core/i18n/message_catalog.h"

#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// A message-table text, or the built-in text when the tables lack the key.
QString textOr(const char *key, const QString &builtIn)
{
    // Relies on msg giving back the key itself when it finds no text, so a result equal to the key
    // counts as missing.
    const QString k = QString::fromLatin1(key);
    const QString text = msg(k);
    return text == k ? builtIn : text;
}

} // namespace

SaveChoice WidgetDialogService::showConfirmSave(const QString &title, const QString &message)
{
    QMessageBox box(QMessageBox::Warning,
                    title.isEmpty() ? textOr("messageBox.unsavedTitle", QStringLiteral("未保存的页面")) : title,
                    QStringLiteral("⚠️ ") + message, QMessageBox::NoButton, m_parent);
    // Without this QMessageBox guesses the format, and a message containing something like <b>
    // would be rendered as markup instead of shown as typed.
    box.setTextFormat(Qt::PlainText);
    QPushButton *discard = box.addButton(textOr("messageBox.dontSave", QStringLiteral("不保存")),
                                         QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(textOr("messageBox.cancel", QStringLiteral("取消")), QMessageBox::RejectRole);
    QPushButton *save = box.addButton(textOr("messageBox.save", QStringLiteral("保存")), QMessageBox::AcceptRole);
    box.setDefaultButton(save);
    // Escape and the window's close button act as this button. It is set explicitly because the
    // box has only custom buttons.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == discard)
        return SaveChoice::Discard;
    // Anything other than the discard and save buttons counts as cancel, so an unclear outcome
    // neither saves nor drops the page.
    return box.clickedButton() == save ? SaveChoice::Save : SaveChoice::Cancel;
}

std::optional<QString> WidgetDialogService::showPrompt(const QString &title, const QString &label, const QString &value,
                                                       const QString &placeholder)
{
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(title.isEmpty() ? textOr("messageBox.inputTitle", QStringLiteral("输入")) : title);
    dialog.setLabelText(label);
    dialog.setTextValue(value);
    // QInputDialog offers no setter for a placeholder, so its inner line edit is looked up as a
    // child, and the hint is skipped if none is found.
    if (auto *edit = dialog.findChild<QLineEdit *>())
        edit->setPlaceholderText(
            placeholder.isEmpty() ? textOr("messageBox.inputPlaceholder", QStringLiteral("请输入...")) : placeholder);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Accepting an empty field returns an empty string, not nullopt; callers that need text must
    // check for it.
    return dialog.textValue();
}

bool WidgetDialogService::showConfirm(const QString &title, const QString &message)
{
    QMessageBox box(QMessageBox::Warning,
                    title.isEmpty() ? textOr("messageBox.confirm", QStringLiteral("确认")) : title, message,
                    QMessageBox::NoButton, m_parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton *cancel = box.addButton(textOr("messageBox.cancel", QStringLiteral("取消")), QMessageBox::RejectRole);
    QPushButton *ok = box.addButton(textOr("messageBox.ok", QStringLiteral("确定")), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel);
    box.exec();
    // True only for the OK button, so Escape and closing the window both mean no.
    return box.clickedButton() == ok;
}

void WidgetDialogService::showAlert(const QString &title, const QString &message)
{
    QMessageBox box(QMessageBox::Information,
                    title.isEmpty() ? textOr("messageBox.title", QStringLiteral("提示")) : title, message,
                    QMessageBox::Ok, m_parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void WidgetDialogService::showError(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, textOr("messageBox.error", QStringLiteral("错误")), message, QMessageBox::Ok,
                    m_parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

std::optional<QString> WidgetDialogService::showIconPicker(const QString &title, const QStringList &choices,
                                                           const QString &clearText)
{
    QDialog dialog(m_parent);
    dialog.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&dialog);
    auto *grid = new QGridLayout;
    // Stays unset unless a button is clicked, so closing the dialog returns nullopt.
    std::optional<QString> chosen;
    constexpr int COLUMNS = 6;
    for (int i = 0; i < choices.size(); ++i) {
        auto *button = new QToolButton(&dialog);
        button->setText(choices[i]);
        button->setFixedSize(40, 40);
        QFont font = button->font();
        font.setPixelSize(20);
        button->setFont(font);
        // dialog and chosen are captured by reference, which holds because exec returns before
        // this frame ends. The icon is copied, so each button keeps its own.
        QObject::connect(button, &QToolButton::clicked, &dialog, [&dialog, &chosen, icon = choices[i]] {
            chosen = icon;
            dialog.accept();
        });
        // Fills rows from the left: with six columns, index 7 lands in row 1, column 1.
        grid->addWidget(button, i / COLUMNS, i % COLUMNS);
    }
    layout->addLayout(grid);
    auto *clear = new QPushButton(clearText, &dialog);
    QObject::connect(clear, &QPushButton::clicked, &dialog, [&dialog, &chosen] {
        // A set optional holding an empty string, which tells clearing the icon from closing the
        // dialog.
        chosen = QString();
        dialog.accept();
    });
    layout->addWidget(clear);
    dialog.exec();
    return chosen;
}

// Only asks for a path; writing the file is left to the caller. A suggested name such as
// "page.PNG" offers PNG and SVG, any other ending offers JSON alone.
std::optional<QString> WidgetDialogService::chooseSaveFile(const QString &title, const QString &suggestedName)
{
    // Pictures may also be saved as SVG: the chosen name's extension says which.
    const QString filter = suggestedName.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)
                               ? QStringLiteral("PNG (*.png);;SVG (*.svg)")
                               : QStringLiteral("JSON (*.json)");
    const QString path = QFileDialog::getSaveFileName(m_parent, title, suggestedName, filter);
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

std::optional<QString> WidgetDialogService::chooseOpenFile(const QString &title)
{
    const QString path = QFileDialog::getOpenFileName(m_parent, title, QString(), QStringLiteral("JSON (*.json)"));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

std::optional<PageTemplateChoice> WidgetDialogService::choosePageTemplate(PageTemplateStore &store)
{
    // The gallery gets this service for its own questions, so they go through the same interface.
    PageTemplateGallery gallery(store, *this, m_parent);
    // Accepting with no template chosen is treated like closing the gallery.
    if (gallery.exec() != QDialog::Accepted || gallery.chosenId().isEmpty())
        return std::nullopt;
    return PageTemplateChoice{gallery.chosenId(), gallery.keepsReference()};
}

} // namespace velmora
