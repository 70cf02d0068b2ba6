#include "editor/settings/local_data_cleaner.h"

#include "core/storage/local_store.h"
#include "core/storage/storage_keys.h"
#include "api/net/secret_store.h"

namespace velmora {

Status clearLocalData(LocalStore &store, SecretStore *secrets)
{
    // The token first: a failed store clear must not leave a session behind.
    if (secrets)
        secrets->remove(QString::fromLatin1(storage_keys::REFRESH_TOKEN));
    return store.clear();
}

} // namespace velmora
