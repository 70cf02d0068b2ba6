#pragma once

#include <QStringList>
#include <QtGlobal>

namespace velmora::testing {

// Collects the Qt log lines written while it lives, so tests can check what
// was reported (and what never was).
class LogCapture
{
public:
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handle)) { s_active = this; }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QString all() const { return lines.join(u'\n'); }

    QStringList lines;

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (s_active)
            s_active->lines.append(message);
    }
    static inline LogCapture *s_active = nullptr;
    QtMessageHandler m_previous;
};

} // namespace velmora::testing
