/*
 * Writes text straight to the standard descriptors, with no stdio buffer between. Both streams go
 * through writeAll(), which returns an errno; WriteOut() turns it into a WriteError, while
 * WriteErrorText() drops it.
 */
#include "output.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace velmora {

namespace {

// All of `text` to the descriptor, or the errno of the write that failed.
int writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A write that takes nothing is reported as EIO, so the loop cannot spin; a partial write
        // drops what was sent and goes round again.
        if (written <= 0)
            return written < 0 ? errno : EIO;
        text.remove_prefix(std::size_t(written));
    }
    return 0;
}

} // namespace

void ReserveStandardStreams()
{
    // The ascending order matters: with 0 and 1 both closed, the first open has to land on 0 and
    // the second on 1.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) // lowest free number: this one
            static_cast<void>(::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY));
    }
}

WriteError::WriteError(int error) : std::runtime_error("write error: " + SystemReason(error)) {}

void WriteOut(std::string_view text)
{
    if (const int error = writeAll(STDOUT_FILENO, text))
        throw WriteError(error);
}

void WriteLine(std::string_view line)
{
    WriteOut(std::string(line) + '\n');
}

void WriteMessage(std::string_view message)
{
    WriteErrorLine("velmora-cli: " + std::string(message));
}

void WriteErrorLine(std::string_view line)
{
    WriteErrorText(std::string(line) + '\n');
}

void WriteErrorText(std::string_view text)
{
    static_cast<void>(writeAll(STDERR_FILENO, text));
}

std::string SystemReason(int error)
{
    // The description is null for a number the C library does not know.
    const char *reason = strerrordesc_np(error);
    return reason ? reason : "Unknown error " + std::to_string(error);
}

} // namespace velmora
