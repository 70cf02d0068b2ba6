#pragma once

#include <QStackedWidget>

class QLabel;
class QPushButton;

namespace velmora {

class LoadingIndicator;

// The states every list view shows around its content: loading, empty,
// server unreachable (with retry) and forbidden. The content widget is the
// caller's; the panel owns it once set.
class ViewStatePanel : public QStackedWidget
{
    Q_OBJECT
public:
    enum class State { Content, Loading, Empty, Offline, Forbidden };
    Q_ENUM(State)

    explicit ViewStatePanel(QWidget *parent = nullptr);

    void setContent(QWidget *content);
    void setState(State state);
    State state() const { return m_state; }
    // Replaces the default text of a state (for example "no alarms" for Empty).
    void setStateText(State state, const QString &text);
    QString stateText(State state) const;

signals:
    void retryRequested();

private:
    QWidget *messagePage(QLabel *&label, bool withRetry);

    State m_state = State::Content;
    QWidget *m_content = nullptr;
    LoadingIndicator *m_loading;
    QLabel *m_emptyLabel = nullptr;
    QLabel *m_offlineLabel = nullptr;
    QLabel *m_forbiddenLabel = nullptr;
    QWidget *m_emptyPage;
    QWidget *m_offlinePage;
    QWidget *m_forbiddenPage;
    QPushButton *m_retry = nullptr;
};

} // namespace velmora
