#pragma once

#include <QString>

namespace velmora {

class LocalStore;

// The language of the boot screen, chosen before the message tables exist:
// the editor configuration's ui.language, then the "i18n" key, then the
// system language ("en..." -> en-US, anything else zh-CN).
QString bootLanguage(const LocalStore *store, const QString &systemLanguage);

// The boot screen's loading text without its dots; empty for other languages.
QString bootLoadingText(const QString &language);

} // namespace velmora
