/*
 * Sorts the command line into one action with its operands, or into a usage problem.
 * ReadCliCommand consumes options until something ends them; what remains is the file list if a
 * resolution was given by option, and otherwise goes to numbers(), which insists on exactly three.
 * The result holds views into the arguments, so their characters must outlive it.
 */
#include "command_line.h"

#include "name_quoting.h"

namespace velmora {

namespace {

constexpr std::string_view kDpiOption = "--dpi";

CliCommand usage(std::string problem)
{
    // A fresh command already has the action Usage, and options gathered so far are dropped with
    // the old one.
    CliCommand command;
    command.problem = std::move(problem);
    return command;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool looksLikeOption(std::string_view argument)
{
    // The length tests keep a bare "--" and a bare "-" from counting as options; "-5" fails the
    // letter test.
    return (argument.size() > 2 && argument.starts_with("--"))
           || (argument.size() > 1 && argument[0] == '-' && isAsciiLetter(argument[1]));
}

// The three numbers: what is missing, or the first one too many.
CliCommand numbers(CliCommand command)
{
    const std::vector<std::string_view> &operands = command.operands;
    if (operands.empty())
        return usage("missing DPI, WIDTH and HEIGHT");
    if (operands.size() == 1)
        return usage("missing WIDTH and HEIGHT after " + ShellQuotedAlways(operands[0]));
    if (operands.size() == 2)
        return usage("missing HEIGHT after " + ShellQuotedAlways(operands[1]));
    if (operands.size() > 3)
        return usage("extra operand " + ShellQuotedAlways(operands[3]));
    command.action = CliCommand::Action::Numbers;
    return command;
}

} // namespace

CliCommand ReadCliCommand(const std::vector<std::string_view> &arguments)
{
    CliCommand command;
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "--version")) {
        command.action = arguments[0] == "--help" ? CliCommand::Action::Help : CliCommand::Action::Version;
        return command;
    }
    bool photos = false;
    std::size_t at = 0;
    for (; at < arguments.size(); ++at) {
        const std::string_view argument = arguments[at];
        if (argument == "--") {
            ++at;
            break;
        }
        // Next to other arguments these two end the options and become operands: {"--tsv",
        // "--help"} reports missing WIDTH and HEIGHT after '--help'.
        if (argument == "--help" || argument == "--version" || !looksLikeOption(argument))
            break;
        if (argument == "--tsv") {
            command.tsv = true;
        } else if (argument.starts_with("--tsv=")) {
            return usage("option '--tsv' doesn't allow an argument");
        } else if (argument == kDpiOption) {
            // The next argument is consumed whatever it looks like, so "--dpi --tsv" makes "--tsv"
            // the resolution. If the option is repeated, the last one wins.
            if (++at == arguments.size())
                return usage("option '--dpi' requires an argument");
            command.dpi = arguments[at]; // taken as it stands: "--dpi -5" is a resolution
            photos = true;
        } else if (argument.starts_with("--dpi=")) {
            command.dpi = argument.substr(kDpiOption.size() + 1);
            // The flag is kept apart from the text because "--dpi=" leaves an empty resolution yet
            // still selects photos.
            photos = true;
        } else {
            return usage("unrecognized option " + ShellQuotedAlways(argument));
        }
    }
    // Here the index stands just past "--", on the first operand, or at the end, which gives an
    // empty list.
    command.operands.assign(arguments.begin() + std::ptrdiff_t(at), arguments.end());
    if (!photos)
        return numbers(std::move(command));
    if (command.operands.empty())
        return usage("missing FILE after " + ShellQuotedAlways(command.dpi));
    command.action = CliCommand::Action::Photos;
    return command;
}

} // namespace velmora
