#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace velmora {

enum class SaveChoice { Discard, Cancel, Save };

class PageTemplateStore;

struct PageTemplateChoice
{
    QString templateId;
    bool reference = false; // the new page remembers its template
};

// The editor's questions to the user. Views ask through this so tests answer
// without modal dialogs.
class DialogService
{
public:
    virtual ~DialogService() = default;
    // Buttons in the order discard, cancel, save; closing the box is cancel.
    virtual SaveChoice showConfirmSave(const QString &title, const QString &message) = 0;
    // The entered text, or nothing when cancelled.
    virtual std::optional<QString> showPrompt(const QString &title, const QString &label, const QString &value,
                                              const QString &placeholder = {}) = 0;
    virtual bool showConfirm(const QString &title, const QString &message) = 0;
    virtual void showAlert(const QString &title, const QString &message) = 0;
    virtual void showError(const QString &message) = 0;
    // One of `choices`, "" for `clearText`, nothing when closed.
    virtual std::optional<QString> showIconPicker(const QString &title, const QStringList &choices,
                                                  const QString &clearText) = 0;
    // Native file dialogs: the chosen path, nothing when cancelled.
    virtual std::optional<QString> chooseSaveFile(const QString &title, const QString &suggestedName) = 0;
    virtual std::optional<QString> chooseOpenFile(const QString &title) = 0;
    // The page-template gallery over `store`; nothing when closed.
    virtual std::optional<PageTemplateChoice> choosePageTemplate(PageTemplateStore &store) = 0;
};

// Modal message boxes over `parent`.
class WidgetDialogService final : public DialogService
{
public:
    explicit WidgetDialogService(QWidget *parent) : m_parent(parent) {}
    SaveChoice showConfirmSave(const QString &title, const QString &message) override;
    std::optional<QString> showPrompt(const QString &title, const QString &label, const QString &value,
                                      const QString &placeholder = {}) override;
    bool showConfirm(const QString &title, const QString &message) override;
    void showAlert(const QString &title, const QString &message) override;
    void showError(const QString &message) override;
    std::optional<QString> showIconPicker(const QString &title, const QStringList &choices,
                                          const QString &clearText) override;
    std::optional<QString> chooseSaveFile(const QString &title, const QString &suggestedName) override;
    std::optional<QString> chooseOpenFile(const QString &title) override;
    std::optional<PageTemplateChoice> choosePageTemplate(PageTemplateStore &store) override;

private:
    QWidget *m_parent;
};

} // namespace velmora
