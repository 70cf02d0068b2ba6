#pragma once

#include "core/base/result.h"
#include "core/graphics/binding_record.h"

#include <optional>

namespace velmora {

class BasePage;

// The binding records of a page's graphics, read and written as page edits:
// each write is one undoable history entry and marks the page changed.
namespace page_bindings {

// Nothing when the page has no such graphic; a default record when it has none.
std::optional<BindingRecord> bindingRecord(const BasePage &page, const QString &graphicId);
// Writes the whole record; optional texts cleared here are stored empty.
Status setBindingRecord(BasePage &page, const QString &graphicId, const BindingRecord &record);
// Binds the graphic to a data source of the page (type, id, enabled).
Status bindDataSource(BasePage &page, const QString &graphicId, const QString &type, const QString &dataSourceId);
// Unbinds it: disabled, no data source; scripts and paths are kept for a later bind.
Status unbindDataSource(BasePage &page, const QString &graphicId);

} // namespace page_bindings
} // namespace velmora
