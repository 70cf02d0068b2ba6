#pragma once

#include "preview/preview_loader.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QNetworkAccessManager;
class QStackedLayout;

namespace velmora {

class GraphicFactory;
class NetworkImageFetcher;
class PreviewCanvas;
class PreviewLiveData;
class PreviewStorage;
class RuntimeDataPanel;
class ThemeManager;
class ViewRegistry;
class WindowContext;
struct RouteMatch;

// The preview route's view (and the console's preview tab): loads the page
// the route names, shows it full-window on a preview canvas without a control
// bar, runs live data for every page it shows and releases all of it when
// left. Loading shows "Loading preview..."; a failure shows the error state
// with "Back to Editor".
class PreviewView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int LOAD_DELAY_MS = 100;
    static constexpr char LOG_TAG[] = "PreviewView";

    PreviewView(WindowContext &context, PreviewRequest request, const GraphicFactory &factory, ThemeManager *theme,
                QWidget *parent = nullptr);
    ~PreviewView() override;

    static PreviewRequest requestFromRoute(const RouteMatch &route);

    bool isReady() const { return m_ready; }
    bool hasError() const { return m_error.has_value(); }
    const std::optional<PreviewError> &error() const { return m_error; }
    PreviewCanvas *canvas() const { return m_canvas; }
    // The shown page has bound graphics and none has received a value yet.
    bool awaitsLiveValues() const;

signals:
    // The page is on screen and its live data started.
    void ready();
    // The first live values of the shown page were painted.
    void liveValuesShown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void load();
    void showError(const PreviewError &error);
    void showLoaded(PreviewLoadOutcome outcome);
    void findPage(const QString &idOrName, std::function<void(std::optional<QJsonObject>)> found);
    void loadCarouselConfig();
    // The project's other pages join the canvas by id and name, read when first shown.
    void listProjectPages();
    void storeCarouselConfig(const QJsonObject &config);
    void openContextMenu(const QPoint &globalPos);
    void refresh();
    void updatePreviewPicture();
    void chooseTheme();
    void showDataPanel();
    void showTextPanel(const QString &titleKey, const QString &text);
    void leave();

    WindowContext &m_context;
    PreviewRequest m_request;
    const GraphicFactory &m_factory;
    QPointer<ThemeManager> m_theme;
    QString m_projectId; // what live data runs for
    QHash<QString, QString> m_pageNames; // the project's pages: id → name, for reading them by name
    std::unique_ptr<PreviewStorage> m_handOff;
    std::unique_ptr<PreviewLoader> m_loader;
    std::unique_ptr<PreviewLiveData> m_live;
    QNetworkAccessManager *m_network;
    NetworkImageFetcher *m_images;
    QStackedLayout *m_stack;
    QLabel *m_loading;
    QWidget *m_errorPanel = nullptr;
    PreviewCanvas *m_canvas = nullptr;
    QPointer<RuntimeDataPanel> m_dataPanel;
    bool m_ready = false;
    bool m_loadStarted = false;
    std::optional<PreviewError> m_error;
};

// Registers the views of "preview" (/preview) and "system-preview" (/system/preview/:pageName).
void registerPreviewViews(ViewRegistry &registry, const GraphicFactory &factory, ThemeManager *theme = nullptr);

} // namespace velmora
