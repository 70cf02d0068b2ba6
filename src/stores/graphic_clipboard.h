#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

namespace velmora {

// Copied or cut graphic records, shared by all pages of a window so graphics
// can move between pages.
struct GraphicClipboard
{
    QJsonArray records;
    QStringList sourceIds; // the graphics' ids when they were copied
    QString mode;          // "copy" or "cut"
    QString sourcePageId;
    int pasteCount = 0;
    bool isGroupCopy = false;
    QString sourceGroupId;
    QString groupName;
    QString serial; // this copy on the system clipboard, to tell another window's copy from ours

    bool isEmpty() const { return records.isEmpty(); }
    void clear() { *this = GraphicClipboard(); }
};

} // namespace velmora
