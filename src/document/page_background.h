#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora::page_background {

// The name a page's background image is uploaded under, beside the page file.
inline constexpr char UPLOAD_FILE_NAME[] = "bg.png";

// A bare file name stored beside the page: not a data or blob URL, no HTTP(S) URL, no path from "/".
bool isRelativeFileName(const QString &image);
bool isInlineImage(const QString &image); // data URL or blob URL

// Read side: a relative file name becomes the page's resource path
// ("/api/v1/projects/<project>/pages/<page>/<file>", plus "?group=<folder>").
QString resourcePath(const QString &image, const QString &projectId, const QString &pageName, const QString &folder);

// Write side: an absolute API path or HTTP(S) URL is stored as its last path
// segment (query and fragment dropped); anything else is answered unchanged.
QString storedForm(const QString &image);

// The bytes of a base64 or percent-encoded data URL; nothing for anything else.
std::optional<QByteArray> dataUrlBytes(const QString &image);

} // namespace velmora::page_background
