#pragma once

#include "api/net/api_call.h"

#include <QObject>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class BasePage;
class GraphicFactory;
class PreviewStorage;

// What the preview route asks for. `pageId` (the editor's hand-off) also
// works without template mode.
struct PreviewRequest
{
    QString mode; // "template" reads the hand-off only
    QString projectId;
    QString pageName;
    QString group;
    QString pageId;
};

// The error state's texts, already translated.
struct PreviewError
{
    QString title;
    QString message;
    QString hint;

    // "Cannot load preview" / "Preview data not found" with the hint to start from the editor.
    static PreviewError notFound();
    // "Data validation failed" with the validation's message.
    static PreviewError invalid(const QString &validationMessage);
};

struct PreviewLoadOutcome
{
    std::optional<PreviewError> error;
    std::vector<std::unique_ptr<BasePage>> pages;
    QString currentPageId;
    QString projectId; // for live data: "template-mode" for hand-off pages without a project
};

// Reads the page(s) the preview route names: from the server, from the
// editor's hand-off, or both (the server page first, the hand-off's other
// pages after it). Every failure ends in an outcome with an error.
class PreviewLoader
{
public:
    using ReadPage = std::function<ApiCallPtr(const QString &projectId, const QString &pageName, const QString &group)>;
    using Done = std::function<void(PreviewLoadOutcome)>;

    struct Services
    {
        const GraphicFactory &factory;
        ReadPage readPage;                   // none: server mode fails
        PreviewStorage *handOff = nullptr;   // none: nothing handed over
        QSizeF windowSize{1920, 1080};       // the server page's default size
    };

    explicit PreviewLoader(Services services) : m_services(std::move(services)) {}

    // `context` guards the answer of a server read.
    void load(const PreviewRequest &request, QObject *context, Done done);

    // The page document of a read page reply: its `data`, else the body, then that one's `data`.
    static QJsonValue pageDocumentOf(const QJsonValue &body);

private:
    PreviewLoadOutcome fromHandOff(const PreviewRequest &request) const;
    PreviewLoadOutcome fromServerReply(const PreviewRequest &request, const QJsonValue &body) const;
    void appendHandOffPages(PreviewLoadOutcome &outcome) const;

    Services m_services;
};

} // namespace velmora
