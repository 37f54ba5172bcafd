// velmora-cli --dpi DPI FILE...: each photo's pixel size, read as the window reads it, handed
// to the reporter; a photo that fails does not stop the others. The resolution is read before
// any file is opened, so a bad one is one message and no file is touched. A file that cannot be
// opened is reported with the system's reason:
//   missing.jpg: Unable to open file "missing.jpg": No such file or directory
#pragma once

#include "command_line.h"

namespace velmora {

// The exit status: 0 when every photo's report was printed, 1 otherwise.
int ReportPhotos(int argc, char **argv, const CliCommand &command);

} // namespace velmora
