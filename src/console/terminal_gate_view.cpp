/*
 * Shows a centred title with one explaining note and offers nothing to operate. The reason is
 * settled in the constructor and kept as a message key, so a language change just looks the same
 * key up again.
 */
#include "console/terminal_gate_view.h"

#include "core/i18n/message_catalog.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

// The administrator check comes first: a non-admin gets "common.forbidden" even when the server
// allows the terminal. An administrator gets "system.terminal.disabled" if the server refuses and
// "common.notAvailableYet" if it allows. Changed rights need a new view.
TerminalGateView::TerminalGateView(bool isAdmin, bool serverAllows, QWidget *parent) :
    QWidget(parent),
    m_noteKey(!isAdmin        ? QStringLiteral("common.forbidden")
              : !serverAllows ? QStringLiteral("system.terminal.disabled")
                              : QStringLiteral("common.notAvailableYet")),
    m_title(new QLabel(this)),
    m_note(new QLabel(this))
{
    setObjectName(QStringLiteral("terminalGate"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignCenter);
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setWordWrap(true);
    layout->addWidget(m_title);
    layout->addWidget(m_note);
    layout->addStretch();
    connect(&MessageCatalog::instance(), &MessageCatalog::localeChanged, this, &TerminalGateView::retranslate);
    retranslate();
}

void TerminalGateView::retranslate()
{
    m_title->setText(msg(QStringLiteral("system.nav.terminal")));
    m_note->setText(msg(m_noteKey));
}

} // namespace velmora
