/*
 * Opens a regular file once and reads it by absolute offset through one descriptor held for the
 * object's life. The size is the one found at opening.
 */
#include "core/source_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::photo {

SourceFile::SourceFile(const QByteArray &path) : m_path(path)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
    m_fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat status {};
    if (m_fd < 0 || ::fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        // The destructor does not run when a constructor throws, so the descriptor is closed here.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        throw EFOpenError("Unable to open file \"" + path.toStdString() + "\"");
    }
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
    m_size = qint64(status.st_size);
}

SourceFile::~SourceFile() { ::close(m_fd); }

qint64 SourceFile::readAt(qint64 offset, void *into, qint64 count) const
{
    auto *bytes = static_cast<char *>(into);
    qint64 done = 0;
    while (done < count) {
        const ssize_t got = ::pread(m_fd, bytes + done, size_t(count - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // End of file and a read error both end the loop, so the caller sees only a short count.
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

QByteArray SourceFile::head(qint64 count) const
{
    // The file's size caps the buffer, whatever count asks; truncate() then drops uninitialised
    // bytes if the read fell short.
    QByteArray bytes(qsizetype(std::min(count, m_size)), Qt::Uninitialized);
    bytes.truncate(qsizetype(readAt(0, bytes.data(), bytes.size())));
    return bytes;
}

} // namespace velmora::photo
