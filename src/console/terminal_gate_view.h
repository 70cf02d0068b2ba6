#pragma once

#include <QWidget>

class QLabel;

namespace velmora {

// What "/system/terminal" shows: the server command line is for
// administrators only, and only when the server offers it. No server build
// offers it yet, so administrators see that it is switched off.
class TerminalGateView : public QWidget
{
    Q_OBJECT
public:
    TerminalGateView(bool isAdmin, bool serverAllows, QWidget *parent = nullptr);

    QString noteKey() const { return m_noteKey; }

private:
    void retranslate();

    QString m_noteKey;
    QLabel *m_title;
    QLabel *m_note;
};

} // namespace velmora
