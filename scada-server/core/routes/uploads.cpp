/*
 * Turns an upload request into checked values for route handlers, in two steps: the form part
 * first, then the archive inside it. Each step stops at the first failure and returns it as an API
 * error, so callers never handle a half-read upload.
 */
#include "scada-server/core/routes/uploads.h"

namespace velmora::server {

Outcome<FormPart> requireUploadedFile(const HttpRequest &request)
{
    Result<MultipartForm> form = MultipartForm::parse(request);
    if (!form)
        return Outcome<FormPart>::failure(ApiError::badRequest(form.error()));
    const FormPart *file = form.value().part(QStringLiteral("file"));
    if (!file)
        return Outcome<FormPart>::failure(
            ApiError::validation(QStringLiteral("Field \"file\" is required"), QStringLiteral("file")));
    // Copies the part out, because the pointer refers into the local form, which is destroyed on
    // return.
    return *file;
}

Outcome<PageArchive::Contents> requireUploadedArchive(const HttpRequest &request, const ZipLimits &limits)
{
    Outcome<FormPart> file = requireUploadedFile(request);
    if (!file)
        return Outcome<PageArchive::Contents>::failure(file.error());
    Result<PageArchive::Contents> contents = PageArchive::read(file.value().data, limits);
    if (!contents)
        return Outcome<PageArchive::Contents>::failure(ApiError{
            400,
            QStringLiteral("IMPORT_ERROR"),
            contents.error(),
            {QJsonObject{{QStringLiteral("field"), QStringLiteral("file")}, {QStringLiteral("message"), contents.error()}}}});
    return contents.takeValue();
}

} // namespace velmora::server
