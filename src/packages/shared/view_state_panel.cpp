/*
 * Stacks one content page with a page each for loading, empty, offline and forbidden, and shows
 * one at a time. The constructor builds all of them up front with default texts, so setState()
 * merely switches pages and setStateText() can change a text before its page is shown. The retry
 * button does no work itself but passes its click on as retryRequested().
 */
#include "packages/shared/view_state_panel.h"

#include "packages/shared/loading_indicator.h"
#include "core/i18n/message_catalog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

ViewStatePanel::ViewStatePanel(QWidget *parent) : QStackedWidget(parent), m_loading(new LoadingIndicator(this))
{
    // An empty placeholder, so that setContent() has a widget to replace and the Content state has
    // a page to show before then.
    m_content = new QWidget(this);
    addWidget(m_content);
    auto *loadingPage = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(loadingPage);
    loadingLayout->addStretch(1);
    // The layout makes loadingPage the parent of m_loading; setState() relies on this when it
    // finds the page through parentWidget().
    loadingLayout->addWidget(m_loading, 0, Qt::AlignHCenter);
    loadingLayout->addStretch(2);
    m_loading->setText(msg(QStringLiteral("common.loading")));
    addWidget(loadingPage);

    m_emptyPage = messagePage(m_emptyLabel, false);
    m_offlinePage = messagePage(m_offlineLabel, true);
    m_forbiddenPage = messagePage(m_forbiddenLabel, false);
    m_emptyLabel->setText(msg(QStringLiteral("common.empty")));
    m_offlineLabel->setText(msg(QStringLiteral("common.offline")));
    m_forbiddenLabel->setText(msg(QStringLiteral("common.forbidden")));
    setCurrentWidget(m_content);
}

// Builds a page, adds it to the stack and hands its label back through the reference. m_retry
// holds a single button, so one page at most should ask for it.
QWidget *ViewStatePanel::messagePage(QLabel *&label, bool withRetry)
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    // Stretches of 1 above and 2 below put the text in the upper part: of 300 spare pixels, 100 go
    // above and 200 below.
    layout->addStretch(1);
    label = new QLabel(page);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    if (withRetry) {
        m_retry = new QPushButton(msg(QStringLiteral("common.retry")), page);
        connect(m_retry, &QPushButton::clicked, this, &ViewStatePanel::retryRequested);
        layout->addWidget(m_retry, 0, Qt::AlignHCenter);
    }
    layout->addStretch(2);
    addWidget(page);
    return page;
}

void ViewStatePanel::setContent(QWidget *content)
{
    // Has to be read before removeWidget(), which changes the current page.
    const bool showing = currentWidget() == m_content;
    const int index = indexOf(m_content);
    removeWidget(m_content);
    // removeWidget() only takes the page out of the stack, so the old content is deleted here.
    // Pointers to it are invalid afterwards, and the new content must be a different widget.
    delete m_content;
    m_content = content;
    insertWidget(index, m_content);
    // While another state is shown, its page stays in front and the new content waits for
    // setState(State::Content).
    if (showing)
        setCurrentWidget(m_content);
}

void ViewStatePanel::setState(State state)
{
    m_state = state;
    switch (state) {
    case State::Content:
        setCurrentWidget(m_content);
        break;
    case State::Loading:
        setCurrentWidget(m_loading->parentWidget());
        break;
    case State::Empty:
        setCurrentWidget(m_emptyPage);
        break;
    case State::Offline:
        setCurrentWidget(m_offlinePage);
        break;
    case State::Forbidden:
        setCurrentWidget(m_forbiddenPage);
        break;
    }
}

void ViewStatePanel::setStateText(State state, const QString &text)
{
    switch (state) {
    case State::Loading:
        m_loading->setText(text);
        break;
    case State::Empty:
        m_emptyLabel->setText(text);
        break;
    case State::Offline:
        m_offlineLabel->setText(text);
        break;
    case State::Forbidden:
        m_forbiddenLabel->setText(text);
        break;
    // Content has no text of its own: setting one is ignored, and stateText() returns an empty
    // string for it.
    case State::Content:
        break;
    }
}

QString ViewStatePanel::stateText(State state) const
{
    switch (state) {
    case State::Loading:
        return m_loading->text();
    case State::Empty:
        return m_emptyLabel->text();
    case State::Offline:
        return m_offlineLabel->text();
    case State::Forbidden:
        return m_forbiddenLabel->text();
    case State::Content:
        break;
    }
    return {};
}

} // namespace velmora
