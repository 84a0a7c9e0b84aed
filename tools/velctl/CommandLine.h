// The one option parser of every velctl command. A command describes its options in a table;
// the parser gives each command the same conventions: -h/--help prints the command's help on
// standard output, "--" ends the options, short flags combine (-iw, -C3), long options take
// their value as "--name VALUE" or "--name=VALUE", options and operands may come in any order,
// "-" alone is an operand (standard input or output), and anything unknown is a usage error.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TOption {
    char Short; // 0 when the option has no short form
    std::string_view Long; // without the leading "--"; every option has one
    std::string_view Value; // the value's name in the help ("N"); empty for a flag
    std::string_view Help;
};

struct TCommand {
    std::string_view Name; // "grep"; "" for the tool itself
    std::string_view Operands; // after "[OPTIONS]"; alternative forms separated by '\n'
    std::string_view Summary; // one sentence
    std::span<const TOption> Options;
    std::string_view Details = {}; // paragraphs printed after the options
};

class TArguments {
public:
    bool Has(std::string_view longName) const;
    // The value given last, or none.
    std::optional<std::string> Value(std::string_view longName) const;

    std::vector<std::string> Operands;

private:
    friend std::optional<int> ParseArguments(const TCommand&, int, char**, TArguments&);
    std::vector<std::pair<std::string_view, std::string>> Given; // long name, value
};

// Parses the words after the command name. Returns none to go on, else the exit status to end
// with: 0 after the help was printed, 2 after a usage error was reported.
std::optional<int> ParseArguments(const TCommand& command, int argc, char** argv, TArguments& args);

// Reports "velctl: what" and the command's usage on standard error; returns 2.
int UsageError(const TCommand& command, std::string_view what);

// The usage lines of the command, each ending in a line break.
std::string UsageText(const TCommand& command);
// The full help: usage, summary, options and details.
std::string HelpText(const TCommand& command);
