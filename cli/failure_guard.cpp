/*
 * Runs the program's body and turns a standard exception into one error line and exit status 1.
 */
#include "failure_guard.h"

#include <exception>
#include <new>
#include <string>

namespace velmora {

namespace {

void writeFailure(std::FILE *errors, const std::string &message)
{
    const std::string line = "velmora-cli: " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), errors);
    std::fflush(errors);
}

} // namespace

int RunGuarded(const std::function<int()> &body, std::FILE *errors)
{
    // std::bad_alloc derives from std::exception, so its handler must come first or the general
    // one would take it.
    try {
        return body();
    } catch (const std::bad_alloc &) {
        // what() says only "std::bad_alloc", which tells a user nothing.
        writeFailure(errors, "Out of memory");
    } catch (const std::exception &failure) {
        writeFailure(errors, failure.what());
    }
    return 1;
}

} // namespace velmora
