#pragma once

#include <QLineEdit>
#include <QPointer>

#include <functional>

namespace velmora {

class BasePlugin;

// The text field an input graphic opens in the preview: laid over the
// graphic, holding its text; Enter or leaving it hands the text to the
// graphic, Escape drops the typing. One at a time.
class RuntimeTextField : public QLineEdit
{
    Q_OBJECT
public:
    using Committed = std::function<void()>;
    explicit RuntimeTextField(QWidget *parent);

    // Opens over `widgetRect` for `graphic`; an open field is committed first.
    void open(BasePlugin &graphic, const QRect &widgetRect, std::shared_ptr<BasePlugin> keepAlive, Committed committed);
    void commit();
    void cancel();
    bool isOpen() const { return m_graphic != nullptr; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    std::shared_ptr<BasePlugin> m_graphic;
    Committed m_committed;
};

} // namespace velmora
