#pragma once

#include "core/base/result.h"

namespace velmora {

class LocalStore;
class SecretStore;

// Forgets everything the program keeps on this machine for the user:
// every local-store key (settings, local project, theme, ...) and the stored
// refresh token. Without a secret store only the local store is cleared.
Status clearLocalData(LocalStore &store, SecretStore *secrets);

} // namespace velmora
