/*
 * Fills lines greedily, measuring with the font itself: each paragraph adds words while they fit,
 * and a word that does not fit starts a new line or is cut up. Reaching maxLines with text left
 * sets one flag that ends the loops and brings on the ellipsis.
 */
#include "packages/plugins/common/text_layout.h"

#include <QFontMetricsF>

namespace velmora::plugins {

QStringList wrapText(const QString &text, const QFont &font, double maxWidth, int maxLines)
{
    const QFontMetricsF fm(font);
    QStringList lines;
    bool truncated = false;
    auto full = [&] { return maxLines > 0 && lines.size() >= maxLines; };
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        if (full()) {
            truncated = true;
            break;
        }
        QString line;
        const QStringList words = paragraph.split(QLatin1Char(' '));
        for (qsizetype w = 0; w < words.size() && !truncated; ++w) {
            const QString candidate = line.isEmpty() ? words[w] : line + QLatin1Char(' ') + words[w];
            // An empty candidate comes from leading spaces or a blank paragraph; it is taken at
            // any width, so a blank paragraph still gives one empty line.
            if (fm.horizontalAdvance(candidate) <= maxWidth || candidate.isEmpty()) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty()) {
                lines.append(line);
                line.clear();
                if (full()) {
                    truncated = true;
                    break;
                }
            }
            // The word alone: split it by characters when it is still too wide.
            QString piece;
            for (QChar c : words[w]) {
                // A piece takes at least one character, even one wider than maxWidth, so the loop
                // moves on.
                if (!piece.isEmpty() && fm.horizontalAdvance(piece + c) > maxWidth) {
                    lines.append(piece);
                    piece.clear();
                    if (full()) {
                        truncated = true;
                        break;
                    }
                }
                piece += c;
            }
            line = piece;
        }
        if (truncated)
            break;
        lines.append(line);
    }
    if (maxLines > 0 && lines.size() > maxLines) {
        lines = lines.mid(0, maxLines);
        truncated = true;
    }
    // The ellipsis is added first, so a line that fits shows one too; elidedText shortens the line
    // only when the result is too wide.
    if (truncated && !lines.isEmpty())
        lines.last() = fm.elidedText(lines.last() + QStringLiteral("…"), Qt::ElideRight, maxWidth);
    return lines;
}

} // namespace velmora::plugins
