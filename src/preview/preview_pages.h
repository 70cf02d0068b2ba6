#pragma once

#include <QJsonObject>
#include <QSizeF>
#include <QString>

#include <memory>

namespace velmora {

class BasePage;
class GraphicFactory;
class PageStore;

// What a page made from a document starts with when the document is silent.
struct PreviewPageDefaults
{
    QString id = QStringLiteral("preview-page");
    QString name = QStringLiteral("Preview Page");
    QSizeF size{1920, 1080};
    QString background = QStringLiteral("#FFFFFF");
};

// A page object for the preview, loaded from a page document.
std::unique_ptr<BasePage> makePreviewPage(const GraphicFactory &factory, const QJsonObject &document,
                                          const PreviewPageDefaults &defaults = {});

// A loaded page by id, else by name; null when there is none.
BasePage *findPreviewPage(const PageStore &pages, const QString &idOrName);

} // namespace velmora
