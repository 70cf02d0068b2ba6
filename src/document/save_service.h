#pragma once

#include "core/base/result.h"

#include <QJsonObject>

#include <optional>

namespace velmora {

class LocalStore;

// A place that keeps one project document (version, savedAt, currentPageId,
// pages, pageGroups, groupNames).
class SaveService
{
public:
    virtual ~SaveService() = default;
    virtual Status save(const QJsonObject &document) = 0;
    // No document stored answers an empty optional; an unreadable one fails.
    virtual Result<std::optional<QJsonObject>> load() = 0;
    // `delete` of the published interface.
    virtual Status remove() = 0;
    virtual bool hasSavedData() const = 0;
};

// The project document of the editor without a server project, kept in the
// local store under "scada-editor-project".
class LocalStorageSaveService final : public SaveService
{
public:
    explicit LocalStorageSaveService(LocalStore &store);

    Status save(const QJsonObject &document) override;
    Result<std::optional<QJsonObject>> load() override;
    Status remove() override;
    bool hasSavedData() const override;

private:
    LocalStore &m_store;
};

} // namespace velmora
