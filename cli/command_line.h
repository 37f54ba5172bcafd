// What velmora-cli was asked. Options come first, in any order: --dpi DPI (or --dpi=DPI), --tsv;
// "--" or the first argument that is no option ends them, so everything after is an operand
// (a second "--" too). Where options stand, an argument starting with "--", or with "-" and a
// letter, is an option; a negative number ("-300", "-.5") never is.
// --help and --version answer only on their own; beside other arguments they are texts like
// any other, so "--help 2048 1536" is a number that fails to read.
//
//   {"300", "2048", "1536"}              -> Numbers {300, 2048, 1536}
//   {"--tsv", "--dpi=300", "a.jpg"}      -> Photos, tsv, dpi "300", {a.jpg}
//   {"--", "--", "300", "2048", "1536"}  -> Usage "extra operand '1536'"
//   {"300", "2048"}                      -> Usage "missing HEIGHT after '2048'"
//   {"--bogus"}                          -> Usage "unrecognized option '--bogus'"
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct CliCommand {
    enum class Action { Numbers, Photos, Help, Version, Usage };
    Action action = Action::Usage;
    bool tsv = false;                       // one table row per calculation or photo
    std::string_view dpi;                   // Photos: the resolution as typed
    std::vector<std::string_view> operands; // Numbers: DPI WIDTH HEIGHT; Photos: the files
    std::string problem;                    // Usage: one line saying what is wrong
};

// arguments: the command line without the program's name.
CliCommand ReadCliCommand(const std::vector<std::string_view> &arguments);

} // namespace velmora
