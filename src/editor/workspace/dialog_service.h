#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace velmora {

enum class SaveChoice { Discard, Cancel, Save };

// The editor's questions to the user. Views ask through this so tests answer
// without modal dialogs.
class DialogService
{
public:
    virtual ~DialogService() = default;
    // Buttons in the order discard, cancel, save.
    virtual SaveChoice showConfirmSave(const QString &title, const QString &message) = 0;
    virtual std::optional<QString> showPrompt(const QString &title, const QString &label, const QString &value) = 0;
    virtual bool showConfirm(const QString &title, const QString &message) = 0;
    virtual void showError(const QString &message) = 0;
};

// Modal message boxes over `parent`.
class WidgetDialogService final : public DialogService
{
public:
    explicit WidgetDialogService(QWidget *parent) : m_parent(parent) {}
    SaveChoice showConfirmSave(const QString &title, const QString &message) override;
    std::optional<QString> showPrompt(const QString &title, const QString &label, const QString &value) override;
    bool showConfirm(const QString &title, const QString &message) override;
    void showError(const QString &message) override;

private:
    QWidget *m_parent;
};

} // namespace velmora
