#pragma once

#include <QString>

namespace velmora {

// The modal message box as the session pipeline sees it. Texts are plain text.
class MessagePresenter
{
public:
    virtual ~MessagePresenter() = default;
    virtual void showError(const QString &message, const QString &title) = 0;
};

} // namespace velmora
