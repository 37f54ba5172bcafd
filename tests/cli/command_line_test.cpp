// velmora-cli's command line: which arguments are options, what is missing or too much.
#include "command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace velmora {
namespace {

using Action = CliCommand::Action;

// One command line and the reading expected of it. The views don't own their text; the rows point
// them at string literals, which outlive the run.
struct LineCase {
    std::vector<std::string_view> arguments;
    Action action;
    std::vector<std::string_view> operands; // or, for Usage, the problem as the only entry
    bool tsv = false;
    // Empty both for no --dpi and for "--dpi=", so only the action, Numbers or Photos, tells those
    // two apart.
    std::string_view dpi = {};
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a failing row. The
// brackets keep argument borders visible: "--dpi", "300" prints as [--dpi][300], and an empty
// argument as [].
void PrintTo(const LineCase &c, std::ostream *out)
{
    for (std::string_view a : c.arguments)
        *out << '[' << a << ']';
}

class CliLine : public testing::TestWithParam<LineCase> {};

TEST_P(CliLine, ReadsAsExpected)
{
    const LineCase &c = GetParam();
    const CliCommand command = ReadCliCommand(c.arguments);
    EXPECT_EQ(command.action, c.action);
    // A Usage row keeps its message in operands, so the comparisons below would not fit it.
    // front() needs that entry: a Usage row must not leave the list empty.
    if (c.action == Action::Usage) {
        EXPECT_EQ(command.problem, c.operands.front());
        return;
    }
    EXPECT_EQ(command.operands, c.operands);
    EXPECT_EQ(command.tsv, c.tsv);
    EXPECT_EQ(command.dpi, c.dpi);
}

// --dpi selects Photos, which needs at least one file; without it Numbers needs exactly three
// operands. Options end at the first operand, so "--tsv" after "a.jpg" is a file name. A minus
// before a number does not make an option: "-300" and "-.5" are operands, while "-x" is refused.
// --dpi takes the next argument even when it starts with a minus, and the later of two wins, 300
// then 72 giving 72. A missing-operand message names the last argument other than "--": after
// "--dpi", "300", "--" it names '300'.
INSTANTIATE_TEST_SUITE_P(
    Table, CliLine,
    testing::Values(
        LineCase{{"300", "2048", "1536"}, Action::Numbers, {"300", "2048", "1536"}},
        LineCase{{"-300", "2048", "1536"}, Action::Numbers, {"-300", "2048", "1536"}},
        LineCase{{"-.5", "2048", "1536"}, Action::Numbers, {"-.5", "2048", "1536"}},
        LineCase{{"--", "-300", "2048", "1536"}, Action::Numbers, {"-300", "2048", "1536"}},
        LineCase{{"--tsv", "300", "2048", "1536"}, Action::Numbers, {"300", "2048", "1536"}, true},
        LineCase{{"--help"}, Action::Help, {}},
        LineCase{{"--version"}, Action::Version, {}},
        // Beside other arguments they are texts; the calculation says they are no numbers.
        LineCase{{"--help", "2048", "1536"}, Action::Numbers, {"--help", "2048", "1536"}},
        LineCase{{"--tsv", "--version", "2048", "1536"}, Action::Numbers, {"--version", "2048", "1536"}, true},
        LineCase{{"--dpi", "300", "a.jpg", "b.jpg"}, Action::Photos, {"a.jpg", "b.jpg"}, false, "300"},
        LineCase{{"--dpi=300", "--tsv", "a.jpg"}, Action::Photos, {"a.jpg"}, true, "300"},
        LineCase{{"--dpi=", "a.jpg"}, Action::Photos, {"a.jpg"}, false, ""},
        LineCase{{"--dpi", "-5", "--", "-odd.jpg"}, Action::Photos, {"-odd.jpg"}, false, "-5"},
        LineCase{{"--dpi", "300", "a.jpg", "--tsv"}, Action::Photos, {"a.jpg", "--tsv"}, false, "300"},
        LineCase{{"--dpi", "300", "--dpi", "72", "a.jpg"}, Action::Photos, {"a.jpg"}, false, "72"},
        // Only the first "--" ends the options: the second is an operand.
        LineCase{{"--", "--", "300", "2048", "1536"}, Action::Usage, {"extra operand '1536'"}},
        LineCase{{"--dpi", "300", "--", "--"}, Action::Photos, {"--"}, false, "300"},
        LineCase{{}, Action::Usage, {"missing DPI, WIDTH and HEIGHT"}},
        LineCase{{"--"}, Action::Usage, {"missing DPI, WIDTH and HEIGHT"}},
        LineCase{{"300"}, Action::Usage, {"missing WIDTH and HEIGHT after '300'"}},
        LineCase{{"300", "2048"}, Action::Usage, {"missing HEIGHT after '2048'"}},
        LineCase{{"300", "2048", "1536", "1"}, Action::Usage, {"extra operand '1'"}},
        LineCase{{"--", "--help"}, Action::Usage, {"missing WIDTH and HEIGHT after '--help'"}},
        LineCase{{"--dpi", "300"}, Action::Usage, {"missing FILE after '300'"}},
        LineCase{{"--dpi", "300", "--"}, Action::Usage, {"missing FILE after '300'"}},
        LineCase{{"--dpi"}, Action::Usage, {"option '--dpi' requires an argument"}},
        LineCase{{"--tsv=yes", "300", "2048", "1536"}, Action::Usage, {"option '--tsv' doesn't allow an argument"}},
        LineCase{{"--bogus"}, Action::Usage, {"unrecognized option '--bogus'"}},
        LineCase{{"--bogus", "2048", "1536"}, Action::Usage, {"unrecognized option '--bogus'"}},
        LineCase{{"-x", "2048", "1536"}, Action::Usage, {"unrecognized option '-x'"}},
        LineCase{{"--dpi", "300", "--bogus", "a.jpg"}, Action::Usage, {"unrecognized option '--bogus'"}},
        // An argument named in a message is quoted as a shell word, so a newline cannot end the line.
        LineCase{{"--b\nogus"}, Action::Usage, {"unrecognized option '--b'$'\\n''ogus'"}},
        LineCase{{"1", "2", "3", "it's"}, Action::Usage, {"extra operand \"it's\""}}));

} // namespace
} // namespace velmora
