#pragma once

#include <QObject>

#include <memory>

namespace velmora {

class BasePage;
class PreviewCanvas;
class PreviewDataLifecycle;
class WindowContext;

namespace data {
class BindingGraphicAccess;
class GraphicStoreBindingAccess;
} // namespace data

// Runs a window's live data on a preview canvas: every page the canvas shows
// starts its own sources and tag bindings, and the window's binding manager
// writes into the canvas's graphics. When this goes, everything it
// subscribed is released and the binding manager writes again where it did
// before (the editor's graphics, when the editor's preview closes).
class PreviewLiveData : public QObject
{
    Q_OBJECT
public:
    PreviewLiveData(WindowContext &context, PreviewCanvas &canvas, QString projectId, QObject *parent = nullptr);
    ~PreviewLiveData() override;

    // The shown page has bound graphics and none has received a value yet.
    bool awaitsValues() const { return m_awaitingValues; }

signals:
    // The first live values of the shown page were painted.
    void valuesShown();

private:
    void start(BasePage &page);

    WindowContext &m_context;
    QString m_projectId;
    std::unique_ptr<PreviewDataLifecycle> m_lifecycle;
    std::unique_ptr<data::GraphicStoreBindingAccess> m_access;
    data::BindingGraphicAccess *m_previousAccess = nullptr;
    bool m_awaitingValues = false;
};

} // namespace velmora
