/*
 * Answers each dialog request at once and shows nothing, so a run without a user cannot block on a
 * window. Confirmations get a refusal, and requests for a text, file, icon or template get no
 * value.
 */
#pragma once

#include "editor/workspace/dialog_service.h"

namespace velmora {

// A benchmark's editor asks nobody: every question is cancelled, every
// message dropped.
class SilentDialogs final : public DialogService
{
public:
    SaveChoice showConfirmSave(const QString &, const QString &) override { return SaveChoice::Cancel; }
    std::optional<QString> showPrompt(const QString &, const QString &, const QString &, const QString &) override
    {
        // An empty optional means that no answer was given, unlike an optional that holds an empty
        // string.
        return {};
    }
    bool showConfirm(const QString &, const QString &) override { return false; }
    void showAlert(const QString &, const QString &) override {}
    void showError(const QString &) override {}
    std::optional<QString> showIconPicker(const QString &, const QStringList &, const QString &) override { return {}; }
    std::optional<QString> chooseSaveFile(const QString &, const QString &) override { return {}; }
    std::optional<QString> chooseOpenFile(const QString &) override { return {}; }
    std::optional<PageTemplateChoice> choosePageTemplate(PageTemplateStore &) override { return {}; }
};

} // namespace velmora
