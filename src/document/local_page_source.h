#pragma once

#include "document/page_source.h"
#include "document/save_service.h"

namespace velmora {

class LocalStore;

// The editor without a server project: the whole project document kept in
// the local store under "scada-editor-project" and written whole on every
// save, so renames, moves and removals wait for the next save.
class LocalPageSource final : public PageSource
{
public:
    explicit LocalPageSource(LocalStore &local);

    void load(Loaded done) override;
    void readPage(const QString &pageId, const QString &folder, PageRead done) override;
    void forgetReads() override {}
    void save(const SaveSnapshot &snapshot, Saved done) override;
    void renamePage(const QString &pageId, const QString &folder, const QString &newName, Renamed done) override;
    void movePage(const QString &pageId, const QString &fromFolder, const QString &toFolder, Done done) override;
    void removePage(const QString &pageId, const QString &folder, Done done) override;

private:
    LocalStore &m_local;
    LocalStorageSaveService m_saves;
};

} // namespace velmora
