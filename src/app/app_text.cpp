/*
 * Turns message keys into display text through two replaceable callbacks, one that looks up a key
 * and one that names the current language. A single notifier object carries language switches to
 * whoever connects to it.
 */
#include "app/app_text.h"

namespace velmora {

namespace {

AppText::Translator &translator()
{
    // Built on first use, so a call made during another file's static initialisation still finds a
    // constructed object.
    static AppText::Translator t;
    return t;
}

AppText::LocaleSource &localeSource()
{
    static AppText::LocaleSource s;
    return s;
}

} // namespace

void AppText::setTranslator(Translator t)
{
    translator() = std::move(t);
}

void AppText::setLocaleSource(LocaleSource source)
{
    localeSource() = std::move(source);
}

QString AppText::text(const QString &key, const QString &fallback)
{
    if (key.isEmpty() || !translator())
        return fallback;
    const QString translated = translator()(key);
    return translated.isEmpty() || translated == key ? fallback : translated;
}

QString AppText::locale()
{
    const QString l = localeSource() ? localeSource()() : QString();
    // Without a source the string is empty and the answer is zh-CN; "EN_gb" gives en-US.
    return l.startsWith(QLatin1String("en"), Qt::CaseInsensitive) ? QStringLiteral("en-US") : QStringLiteral("zh-CN");
}

void AppText::notifyLanguageChanged()
{
    emit notifier().languageChanged();
}

AppTextNotifier &AppText::notifier()
{
    static AppTextNotifier n;
    return n;
}

} // namespace velmora
