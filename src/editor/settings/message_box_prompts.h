#pragma once

#include "editor/settings/settings_services.h"

#include <memory>

class QWidget;

namespace velmora {

class MessageBoxService;

// The settings dialog's prompts as the program's message boxes over a window.
class MessageBoxPrompts final : public SettingsPrompts
{
public:
    explicit MessageBoxPrompts(QWidget *window);
    ~MessageBoxPrompts() override;

    void confirm(const QString &message, std::function<void(bool accepted)> answer) override;
    void showError(const QString &message) override;
    void showSuccess(const QString &message) override;

private:
    std::unique_ptr<MessageBoxService> m_boxes;
};

} // namespace velmora
