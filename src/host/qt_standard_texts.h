#pragma once

#include <QObject>
#include <QTranslator>

namespace velmora {

// Qt's own texts (the standard buttons "Close", "Cancel", "Open", file
// dialogs) in the program's language, from the system's Qt translations;
// English when they are not installed.
class QtStandardTexts : public QObject
{
    Q_OBJECT
public:
    explicit QtStandardTexts(QObject *parent = nullptr);
    // A locale of the message tables: "zh-CN", "en-US".
    void follow(const QString &locale);

private:
    QTranslator m_translator;
    bool m_installed = false;
};

} // namespace velmora
