// The whole of `velmora` behind main(): the command line, the application, the window, and the
// way out. The photo reader is a parameter so a test build can read photos slowly.
//
//   int main(int argc, char **argv) { return velmora::RunVelmora(argc, argv, velmora::LoadPhoto); }
//
// Returns the exit code: 0 once the window is closed, 2 for a mistake on the command line. When
// the window closes while a reader is still at work (perhaps blocked in a read on a dead share),
// the program ends at once with 0 instead of returning, without waiting for the file.
#pragma once

#include "background_load.h"

namespace velmora {

int RunVelmora(int argc, char **argv, PhotoLoader loader);

} // namespace velmora
