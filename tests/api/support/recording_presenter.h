/*
 * Stores each error's message and title in two lists, where the same index belongs to one call.
 */
#pragma once

#include "api/net/message_presenter.h"

#include <QStringList>

namespace velmora::testing {

class RecordingPresenter final : public MessagePresenter
{
public:
    void showError(const QString &message, const QString &title) override
    {
        shown.append(message);
        titles.append(title);
    }
    QStringList shown;
    QStringList titles;
};

} // namespace velmora::testing
