/*
 * Turns a preview request into page objects, a current page id and a project id, or into an error.
 * A request in template mode, or one with a page id, is first answered from the hand-off; a
 * request that names a project and a page can be answered by the server. Server replies are
 * unwrapped, validated and then joined by the handed-over pages whose ids are not yet taken.
 * Hand-off answers reach the callback before load() returns, server answers later, so callers must
 * cope with both orders.
 */
#include "preview/preview_loader.h"

#include "api/net/reply_envelope.h"
#include "core/i18n/message_catalog.h"
#include "core/page/base_page.h"
#include "document/preview_storage.h"
#include "preview/preview_pages.h"

#include <QDebug>

#include <algorithm>

namespace velmora {

namespace {

PreviewLoadOutcome failed(PreviewError error)
{
    PreviewLoadOutcome outcome;
    outcome.error = std::move(error);
    return outcome;
}

// A handed-over page: the document's id, else the stored name, else "preview-page".
std::unique_ptr<BasePage> handOffPage(const GraphicFactory &factory, const NamedPageData &stored)
{
    // The defaults matter because documents may lack an id. With no id in the document and a
    // stored name "Pumps", the page gets the id "Pumps".
    PreviewPageDefaults defaults;
    defaults.id = stored.data.value(u"id").toString();
    if (defaults.id.isEmpty())
        defaults.id = stored.name.isEmpty() ? QStringLiteral("preview-page") : stored.name;
    return makePreviewPage(factory, stored.data, defaults);
}

QString documentName(const NamedPageData &stored)
{
    const QString name = stored.data.value(u"name").toString();
    return name.isEmpty() ? stored.name : name;
}

} // namespace

PreviewError PreviewError::notFound()
{
    return {msg(QStringLiteral("preview.cannotLoadPreview")), msg(QStringLiteral("preview.dataNotFound")),
            msg(QStringLiteral("preview.previewHint"))};
}

PreviewError PreviewError::invalid(const QString &validationMessage)
{
    return {msg(QStringLiteral("preview.dataValidationFailed")),
            validationMessage.isEmpty() ? msg(QStringLiteral("preview.dataFormatInvalid")) : validationMessage,
            msg(QStringLiteral("preview.regenerateHint"))};
}

QJsonValue PreviewLoader::pageDocumentOf(const QJsonValue &body)
{
    // Replies can be wrapped twice. For a body {data: {data: {page}}} the first step gives {data:
    // {page}} and the second gives the page; when the inner value is not an object, the outer one
    // is taken as the document.
    const QJsonValue document = envelopeData(body);
    const QJsonValue inner = document.toObject().value(u"data");
    return inner.isObject() ? inner : document;
}

void PreviewLoader::load(const PreviewRequest &request, QObject *context, Done done)
{
    // A server read needs both a project and a page name, and template mode rules it out even when
    // both are given.
    const bool serverMode = request.mode != QLatin1String("template") && !request.projectId.isEmpty()
                            && !request.pageName.isEmpty();
    if (request.mode == QLatin1String("template")) {
        done(fromHandOff(request));
        return;
    }
    // The editor's hand-off holds the page as edited: it wins over the stored copy.
    if (!request.pageId.isEmpty()) {
        PreviewLoadOutcome outcome = fromHandOff(request);
        // A failed hand-off falls through to the server only if the server can be asked. Otherwise
        // its own error is reported, which keeps a validation message from being replaced by a
        // plain "not found".
        if (!outcome.error || !serverMode) {
            done(std::move(outcome));
            return;
        }
    }
    if (!serverMode) {
        done(failed(PreviewError::notFound()));
        return;
    }
    if (!m_services.readPage) {
        done(failed(PreviewError::notFound()));
        return;
    }
    const ApiCallPtr call = m_services.readPage(request.projectId, request.pageName, request.group);
    // The request and the callback are captured by value because load() can return before the
    // reply arrives.
    call->then(context, [this, request, done](const ApiOutcome &outcome) {
        if (!outcome.ok) {
            // The transport's message goes to the log; the user sees the general "not found"
            // texts.
            qWarning().noquote() << "[PreviewView] page read failed:" << outcome.error.message;
            done(failed(PreviewError::notFound()));
            return;
        }
        done(fromServerReply(request, outcome.response.body));
    });
}

PreviewLoadOutcome PreviewLoader::fromServerReply(const PreviewRequest &request, const QJsonValue &body) const
{
    const QJsonValue document = pageDocumentOf(body);
    // An empty object counts as a missing page rather than an invalid one, so this test comes
    // before validation.
    if (!document.isObject() || document.toObject().isEmpty())
        return failed(PreviewError::notFound());
    const PageDataValidation validation = PreviewStorage::validatePageData(document);
    if (!validation.valid)
        return failed(PreviewError::invalid(validation.message));
    PreviewPageDefaults defaults;
    // Used only for a side the document does not give itself; a width or height in the document
    // replaces it.
    defaults.size = m_services.windowSize;
    PreviewLoadOutcome outcome;
    outcome.pages.push_back(makePreviewPage(m_services.factory, document.toObject(), defaults));
    // The id is read back from the finished page, since the document may have none and then the
    // default applies.
    outcome.currentPageId = outcome.pages.front()->id();
    outcome.projectId = request.projectId;
    appendHandOffPages(outcome);
    return outcome;
}

void PreviewLoader::appendHandOffPages(PreviewLoadOutcome &outcome) const
{
    if (!m_services.handOff)
        return;
    for (const NamedPageData &stored : m_services.handOff->loadAllPagesData()) {
        // One bad entry is logged and skipped, so it cannot spoil the page that was already read
        // from the server.
        if (!PreviewStorage::validatePageData(stored.data).valid) {
            qWarning().noquote() << "[PreviewView] skipped a handed-over page:" << stored.name;
            continue;
        }
        std::unique_ptr<BasePage> page = handOffPage(m_services.factory, stored);
        // The list already holds the server's page and the entries accepted so far, so the first
        // page with an id wins. A handed-over copy of the server's page is dropped here.
        const bool known = std::any_of(outcome.pages.begin(), outcome.pages.end(),
                                       [&](const auto &p) { return p->id() == page->id(); });
        if (!known)
            outcome.pages.push_back(std::move(page));
    }
}

PreviewLoadOutcome PreviewLoader::fromHandOff(const PreviewRequest &request) const
{
    if (!m_services.handOff)
        return failed(PreviewError::notFound());
    const std::vector<NamedPageData> stored = m_services.handOff->loadAllPagesData();
    if (stored.empty())
        return failed(PreviewError::notFound());
    const auto chosen = std::find_if(stored.begin(), stored.end(), [&](const NamedPageData &p) {
        // A page id is compared with the document's id and with the stored name, matching the
        // fallback in handOffPage. Without a page id the requested name decides.
        if (!request.pageId.isEmpty())
            return p.data.value(u"id").toString() == request.pageId || p.name == request.pageId;
        return documentName(p) == request.pageName;
    });
    // An explicit page id must match. A name that matches nothing is tolerated, and the first
    // stored page is shown instead.
    if (chosen == stored.end() && !request.pageId.isEmpty())
        return failed(PreviewError::notFound());
    const NamedPageData &shown = chosen == stored.end() ? stored.front() : *chosen;
    // Checked before validation so that an empty entry gives "not found" and not a format error.
    if (shown.data.isEmpty())
        return failed(PreviewError::notFound());
    if (const PageDataValidation v = PreviewStorage::validatePageData(shown.data); !v.valid)
        return failed(PreviewError::invalid(v.message));
    PreviewLoadOutcome outcome;
    // The other entries come along in their stored order, so the preview can move between pages.
    for (const NamedPageData &p : stored) {
        if (p.data.isEmpty())
            continue;
        std::unique_ptr<BasePage> page = handOffPage(m_services.factory, p);
        // Compared by address, as shown refers to an element of stored. Two entries with equal ids
        // or names therefore cannot be mixed up; copying either one would break the test.
        if (&p == &shown)
            outcome.currentPageId = page->id();
        outcome.pages.push_back(std::move(page));
    }
    outcome.projectId = request.projectId.isEmpty() ? QStringLiteral("template-mode") : request.projectId;
    return outcome;
}

} // namespace velmora
