#pragma once

#include "editor/settings/settings_services.h"

#include <memory>

class QWidget;

namespace velmora {

class MessageBoxService;

// The settings dialog's prompts as the program's message boxes. Questions and
// errors appear over `window`; success notices over `noticeWindow`, which
// outlives a dialog that closes as it reports success.
class MessageBoxPrompts final : public SettingsPrompts
{
public:
    MessageBoxPrompts(QWidget *window, QWidget *noticeWindow);
    ~MessageBoxPrompts() override;

    void confirm(const QString &message, std::function<void(bool accepted)> answer) override;
    void showError(const QString &message) override;
    void showSuccess(const QString &message) override;

private:
    std::unique_ptr<MessageBoxService> m_boxes;
    std::unique_ptr<MessageBoxService> m_notices;
};

} // namespace velmora
