/*
 * Edits one graphic's text at a time: open() fills the field, and commit() or cancel() ends the
 * edit. A non-null m_graphic marks an edit in progress, and both endings clear it before hiding.
 */
#include "preview/runtime_text_field.h"

#include "core/draw/base_plugin.h"

#include <QKeyEvent>

namespace velmora {

RuntimeTextField::RuntimeTextField(QWidget *parent) : QLineEdit(parent)
{
    hide();
    connect(this, &QLineEdit::returnPressed, this, &RuntimeTextField::commit);
}

void RuntimeTextField::open(BasePlugin &graphic, const QRect &widgetRect, std::shared_ptr<BasePlugin> keepAlive,
                            Committed committed)
{
    commit();
    m_graphic = std::move(keepAlive);
    m_committed = std::move(committed);
    setText(graphic.runtimeText());
    setPlaceholderText(graphic.styleString(QStringLiteral("placeholder"), QString()));
    setGeometry(widgetRect);
    show();
    raise();
    setFocus(Qt::MouseFocusReason);
    selectAll();
}

void RuntimeTextField::commit()
{
    if (!m_graphic)
        return;
    // Hiding can take the focus away and re-enter commit() through focusOutEvent; with m_graphic
    // already null, that second call returns at once.
    const std::shared_ptr<BasePlugin> graphic = std::exchange(m_graphic, nullptr);
    graphic->setRuntimeText(text());
    hide();
    // The callback is moved out before it runs, so it may open the field again.
    if (const Committed done = std::exchange(m_committed, {}))
        done();
}

void RuntimeTextField::cancel()
{
    m_graphic = nullptr;
    m_committed = {};
    hide();
}

void RuntimeTextField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void RuntimeTextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    commit();
}

} // namespace velmora
