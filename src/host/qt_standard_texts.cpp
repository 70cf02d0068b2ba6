/*
 * Keeps at most one Qt translation installed and swaps it when the language changes.
 */
#include "host/qt_standard_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace velmora {

QtStandardTexts::QtStandardTexts(QObject *parent) : QObject(parent) {}

void QtStandardTexts::follow(const QString &locale)
{
    // Done before the early return below, so a switch from Chinese to English drops the old texts.
    if (m_installed) {
        QCoreApplication::removeTranslator(&m_translator);
        m_installed = false;
    }
    // "zh-CN" becomes "zh_CN", which gives the file name "qtbase_zh_CN".
    QString name = locale;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    if (name.startsWith(QLatin1String("en")))
        return; // Qt's own texts are English already
    if (m_translator.load(QStringLiteral("qtbase_") + name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        m_installed = QCoreApplication::installTranslator(&m_translator);
}

} // namespace velmora
