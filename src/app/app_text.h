#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace velmora {

// Announces a language switch to the texts shown by the app layer.
class AppTextNotifier : public QObject
{
    Q_OBJECT
signals:
    void languageChanged();
};

// How the app layer resolves message keys. The message tables install their
// lookup at start; until then the given fallback text is shown.
class AppText
{
public:
    using Translator = std::function<QString(const QString &key)>;
    using LocaleSource = std::function<QString()>;

    static void setTranslator(Translator translator);
    static void setLocaleSource(LocaleSource source);

    // The translation, or `fallback` when the key is unknown (the lookup answers the key itself).
    static QString text(const QString &key, const QString &fallback);
    // "zh-CN" or "en-US".
    static QString locale();

    // Emits languageChanged(); the message tables call it after a switch.
    static void notifyLanguageChanged();
    static AppTextNotifier &notifier();
};

} // namespace velmora
