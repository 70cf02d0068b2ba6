#pragma once

#include "scada-server/core/api/api_reply.h"
#include "scada-server/core/http/multipart_form.h"
#include "scada-server/core/pages/page_archive.h"

namespace velmora::server {

// The "file" field of a multipart/form-data upload; answers 400 for a malformed
// form and a validation error when the field is missing.
Outcome<FormPart> requireUploadedFile(const HttpRequest &request);
// The page archive uploaded as "file"; an unreadable archive answers IMPORT_ERROR.
Outcome<PageArchive::Contents> requireUploadedArchive(const HttpRequest &request);

} // namespace velmora::server
