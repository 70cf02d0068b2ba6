#pragma once

#include "scada-server/core/api/api_reply.h"
#include "scada-server/core/http/multipart_form.h"
#include "scada-server/core/pages/page_archive.h"

namespace velmora::server {

// The "file" field of a multipart/form-data upload; answers 400 for a malformed
// form and a validation error when the field is missing.
Outcome<FormPart> requireUploadedFile(const HttpRequest &request);
// The page archive uploaded as "file", read within `limits`. An archive that is unreadable, too
// large or holds an entry outside its root is refused whole (IMPORT_ERROR, nothing imported),
// with the reason as a detail of the field "file".
Outcome<PageArchive::Contents> requireUploadedArchive(const HttpRequest &request, const ZipLimits &limits);

} // namespace velmora::server
