#pragma once

#include "core/base/result.h"
#include "core/page/base_page.h"

#include <QJsonObject>

namespace velmora {

class PageStore;
class ProjectDocument;

namespace page_templates {

// A new page of `document` made from `pageTemplate` and shown: its size,
// background and graphics (flat ones normalised); in reference mode it also
// remembers the template. Graphics that cannot be made are left out and
// reported.
Result<PageLoadReport> createPage(ProjectDocument &document, PageStore &store, const QJsonObject &pageTemplate,
                                  bool reference, const QString &defaultName, qint64 nowMs);

// What saving `page` as a template keeps: its size, background, layout "free" and graphics.
QJsonObject templateContentOf(const BasePage &page);

} // namespace page_templates
} // namespace velmora
