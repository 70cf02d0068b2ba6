#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace velmora {

namespace data {
class BindingGraphicAccess;
}

class ConfigStore;
class EditorWorkspace;
class AnimationPreview;
class BackgroundImageLoader;
class NetworkImageFetcher;
class BaseGraphic;
class FrameClock;
class LiveValueOverlay;
class PreviewDialog;
class GraphicFactory;
class SecretStore;
class TimerEnvironment;
class ThemeManager;
class ViewRegistry;
class WidgetDialogService;
class WindowContext;
class WindowSession;

// The editor route's view: the workspace with real dialogs over this window,
// the user's editor settings, and the window's session for the user menu.
class EditorView : public QWidget
{
    Q_OBJECT
public:
    // An empty project id opens the local project.
    EditorView(WindowContext &context, WindowSession &session, const QString &projectId, const GraphicFactory &factory,
               const struct EditorViewServices &services, QWidget *parent = nullptr);
    ~EditorView() override;
    EditorWorkspace &workspace() { return *m_workspace; }

private:
    void openSettings(ThemeManager &theme);
    void leaveFor(const QString &path, std::function<void()> afterwards);
    void logout();
    // The window's tag bindings write into this editor's graphics; the
    // toolbar's live-value switch shows their values as badges.
    void connectLiveData();
    void connectBehaviour();
    // The page's background picture on the canvas, fetched from the server with the user's token.
    void connectBackground();
    // The toolbar's preview: the current page running in a modal preview canvas.
    void openPreview();

    WindowContext &m_context;
    WindowSession &m_session;
    const QString m_projectId;
    const GraphicFactory &m_factory;
    SecretStore *m_secrets;
    std::unique_ptr<WidgetDialogService> m_dialogs;
    std::unique_ptr<ConfigStore> m_config;
    EditorWorkspace *m_workspace;
    std::unique_ptr<data::BindingGraphicAccess> m_bindingAccess;
    std::unique_ptr<TimerEnvironment> m_timerEnvironment; // outlives the workspace and its timer tab
    std::unique_ptr<FrameClock> m_frames;
    NetworkImageFetcher *m_images = nullptr;
    std::unique_ptr<BackgroundImageLoader> m_background;
    std::unique_ptr<AnimationPreview> m_animationPreview;
    std::shared_ptr<BaseGraphic> m_animated; // kept alive while its preview may still play
    QPointer<PreviewDialog> m_preview; // goes first: it lends the window's bindings back to this editor
};

struct EditorViewServices
{
    ThemeManager *theme = nullptr;  // the program's theme (the header's choice); may be null
    SecretStore *secrets = nullptr; // where the refresh token is kept; "clear cache" forgets it too
    // The user's profile dialog over the editor: the console's, which the host
    // hands in so that the editor needs nothing of the console. Empty: none.
    std::function<void(WindowSession &session, QWidget *parent)> openProfile;
};

// Registers the views of the routes "editor-project" (/editor/:projectId) and
// "editor" (/editor, the local project).
void registerEditorViews(ViewRegistry &registry, const GraphicFactory &factory, EditorViewServices services = {});

} // namespace velmora
