// velmora-cli's two streams. Every write to standard output is checked: the first one that
// fails (a full disk, a closed output, a pipe whose reader is gone while SIGPIPE is ignored)
// raises WriteError, which ends the run with "velmora-cli: write error: <reason>" and exit 1,
// as coreutils programs do. Messages go to standard error, one line each, after "velmora-cli: ".
//   WriteLine("17") with standard output on /dev/full -> WriteError "write error: No space left on device"
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora {

class WriteError : public std::runtime_error {
public:
    explicit WriteError(int error);
};

// Call first in main(): a standard stream that was closed (velmora-cli >&-) gets /dev/null the
// wrong way round, read-only for output, so its writes fail as a closed stream's would (EBADF)
// instead of landing in the first file or pipe the program opens, which takes its number.
void ReserveStandardStreams();

// The text as it stands, sent at once (nothing waits in a buffer to fail unseen at exit).
void WriteOut(std::string_view text);
void WriteLine(std::string_view line);

// "velmora-cli: <message>" on standard error; a failure to write it has nowhere to go.
void WriteMessage(std::string_view message);
// A line of standard error as it stands: "Try 'velmora-cli --help'."
void WriteErrorLine(std::string_view line);
// Text on standard error as it stands, no newline added (the progress line, redrawn with "\r").
void WriteErrorText(std::string_view text);

// The system's own words for an error number, untranslated: "No such file or directory".
std::string SystemReason(int error);

} // namespace velmora
