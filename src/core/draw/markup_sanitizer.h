#pragma once

#include "core/base/result.h"

#include <QString>

namespace velmora {

// Cleans markup that graphics hand over for their element layers: no script
// elements, no event-handler attributes, no script URLs, and nothing that
// would make the renderer reach outside the markup.
class MarkupSanitizer
{
public:
    static constexpr qsizetype MAX_MARKUP_CHARS = 2 * 1024 * 1024;
    static constexpr int MAX_DEPTH = 256;

    // Fails for markup that is not well-formed XML or exceeds the limits.
    static Result<QString> sanitizeSvg(const QString &markup);
    static QString sanitizeHtml(const QString &markup);
    // True for URLs that may stay in markup: fragments and inline images.
    static bool isSafeUrl(const QString &url);
};

} // namespace velmora
