/*
 * Forwards the settings prompts to two message box services, one for questions and errors and one
 * for success notices, so the two kinds can appear over different windows.
 */
#include "editor/settings/message_box_prompts.h"

#include "api/ui/message_box.h"
#include "core/i18n/message_catalog.h"

namespace velmora {

MessageBoxPrompts::MessageBoxPrompts(QWidget *window, QWidget *noticeWindow) :
    m_boxes(std::make_unique<MessageBoxService>(window, &msg)),
    m_notices(std::make_unique<MessageBoxService>(noticeWindow, &msg))
{
}

// Defined here because the header only forward-declares MessageBoxService, and unique_ptr needs
// the complete type to delete it.
MessageBoxPrompts::~MessageBoxPrompts() = default;

void MessageBoxPrompts::confirm(const QString &message, std::function<void(bool accepted)> answer)
{
    m_boxes->showConfirm(message, std::move(answer));
}

void MessageBoxPrompts::showError(const QString &message)
{
    m_boxes->showError(message, {});
}

void MessageBoxPrompts::showSuccess(const QString &message)
{
    m_notices->showSuccess(message);
}

} // namespace velmora
