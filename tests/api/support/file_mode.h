#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace velmora::testing {

// The POSIX permission bits of a file (0600 ...), or -1 when it is missing.
inline int fileMode(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

} // namespace velmora::testing
