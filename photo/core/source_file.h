// The one way a photo file is opened and read.
//
// Only regular files are opened, and without blocking: a FIFO, a device or a socket named like a
// photo fails at once with "Unable to open file", instead of hanging a folder run. The name is
// taken as the system gives it (bytes, UTF-8 or not), and the message shows it so.
#pragma once

#include "core/photo_types.h"

#include <QByteArray>

#include <cstddef>

namespace velmora::photo {

class SourceFile {
public:
    // Opens `path` for reading. Raises EFOpenError "Unable to open file \"<path>\"" for a missing,
    // unreadable or non-regular file.
    explicit SourceFile(const QByteArray &path);
    ~SourceFile();
    SourceFile(const SourceFile &) = delete;
    SourceFile &operator=(const SourceFile &) = delete;

    const QByteArray &path() const { return m_path; }
    int descriptor() const { return m_fd; }
    qint64 size() const { return m_size; }

    // Up to `count` bytes from `offset`; fewer at the end of the file. Never moves a shared position.
    qint64 readAt(qint64 offset, void *into, qint64 count) const;
    // The first `count` bytes (fewer for a short file).
    QByteArray head(qint64 count) const;

private:
    QByteArray m_path;
    int m_fd = -1;
    qint64 m_size = 0;
};

} // namespace velmora::photo
