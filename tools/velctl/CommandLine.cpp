/*
 * Splits a command line into options and operands by looking words up in a command's option table,
 * and builds the usage and help texts from the same table. ParseArguments fills a TArguments,
 * which the command then queries by long name. The first bad word ends parsing through UsageError,
 * while help waits until all words have been read, so a mistake after --help is still reported as
 * an error.
 */
#include "tools/velctl/CommandLine.h"

#include <algorithm>

#include "tools/velctl/ConsoleStream.h"

namespace {

// Both lookups try this before the command's table, so a table cannot redefine -h or --help. The
// parser recognises it by its address.
constexpr TOption HelpOption { 'h', "help", "", "show this help and exit" };

// Names must match in full; a shortened form is unknown. The result points into the command's
// table.
const TOption* FindLong(const TCommand& command, std::string_view name)
{
    if (name == HelpOption.Long)
        return &HelpOption;
    for (const TOption& o : command.Options)
        if (o.Long == name)
            return &o;
    return nullptr;
}

// Options without a short form hold 0, which never matches, as no character inside an argv word is
// 0.
const TOption* FindShort(const TCommand& command, char c)
{
    if (c == HelpOption.Short)
        return &HelpOption;
    for (const TOption& o : command.Options)
        if (o.Short == c)
            return &o;
    return nullptr;
}

std::string CommandWords(const TCommand& command)
{
    return command.Name.empty() ? std::string("velctl") : "velctl " + std::string(command.Name);
}

std::string OptionLabel(const TOption& o)
{
    // Four spaces stand in for "-x, ", so long names line up whether or not there is a short form.
    std::string label = o.Short ? std::string("-") + o.Short + ", " : std::string("    ");
    label += "--";
    label += o.Long;
    if (!o.Value.empty()) {
        label += ' ';
        label += o.Value;
    }
    return label;
}

void AppendOption(std::string& text, const TOption& o)
{
    const std::string label = OptionLabel(o);
    text += "  " + label;
    // The help column; a long label gets its help on the next line.
    constexpr size_t Column = 28;
    // The 2 is the indent. A label of 10 gets 16 spaces, and 2 + 10 + 16 = 28. A label of 25 still
    // gets one space; from 26 on the help moves down a line.
    if (label.size() + 2 < Column)
        text.append(Column - label.size() - 2, ' ');
    else
        text += "\n" + std::string(Column, ' ');
    // The help wraps at spaces to stay within 92 columns.
    constexpr size_t Width = 92 - Column;
    std::string_view help = o.Help;
    while (help.size() > Width) {
        // Width is 64. A space at index 64 still counts, since the text before it fills the line
        // exactly.
        size_t cut = help.rfind(' ', Width);
        if (cut == std::string_view::npos)
            cut = help.find(' ');
        // A word longer than the line is not split: it runs on to the next space, or to the end if
        // there is none.
        if (cut == std::string_view::npos)
            break;
        text += help.substr(0, cut);
        text += "\n" + std::string(Column, ' ');
        // Drops the space at the cut too, so the next line does not start with it and the loop
        // always moves on.
        help.remove_prefix(cut + 1);
    }
    text += help;
    text += '\n';
}

} // namespace

bool TArguments::Has(std::string_view longName) const
{
    return std::any_of(
        Given.begin(), Given.end(), [&](const auto& given) { return given.first == longName; });
}

std::optional<std::string> TArguments::Value(std::string_view longName) const
{
    // Searches from the back so that a repeated option's last value wins. A flag that was given
    // yields an empty string, not nullopt.
    for (auto it = Given.rbegin(); it != Given.rend(); ++it)
        if (it->first == longName)
            return it->second;
    return std::nullopt;
}

std::string UsageText(const TCommand& command)
{
    std::string text;
    std::string_view forms = command.Operands;
    const char* lead = "usage: ";
    // Runs at least once, so a command without operands still gets its usage line.
    do {
        const size_t end = std::min(forms.find('\n'), forms.size());
        text += lead + CommandWords(command);
        if (!command.Name.empty()) // the tool's own options stand alone: --help, --version
            text += " [OPTIONS]";
        if (end > 0) {
            text += ' ';
            text += forms.substr(0, end);
        }
        text += '\n';
        // Skips the form and its line break: "A\nB" has end 1, loses two characters and leaves
        // "B". The min keeps the last form, which has no break after it, within bounds.
        forms.remove_prefix(std::min(end + 1, forms.size()));
        lead = "       ";
    } while (!forms.empty());
    return text;
}

std::string HelpText(const TCommand& command)
{
    std::string text = UsageText(command);
    text += '\n';
    text += command.Summary;
    text += "\n\nOptions:\n";
    for (const TOption& o : command.Options)
        AppendOption(text, o);
    AppendOption(text, HelpOption);
    if (!command.Details.empty()) {
        text += '\n';
        text += command.Details;
        if (command.Details.back() != '\n')
            text += '\n';
    }
    return text;
}

int UsageError(const TCommand& command, std::string_view what)
{
    ReportError(what,
        UsageText(command) + "Try '" + CommandWords(command) + " --help' for more information.");
    return 2;
}

std::optional<int> ParseArguments(const TCommand& command, int argc, char** argv, TArguments& args)
{
    bool options = true;
    bool help = false;
    for (int i = 0; i < argc; ++i) {
        const std::string_view word = argv[i];
        // An empty word and a lone "-" are operands, as is everything after "--", including a
        // second "--".
        if (!options || word.size() < 2 || word[0] != '-') {
            args.Operands.emplace_back(word);
            continue;
        }
        if (word == "--") {
            options = false;
            continue;
        }
        if (word.starts_with("--")) {
            const size_t equals = word.find('=');
            // In "--context=3" the '=' is at 9, so the name is the 7 characters from index 2.
            const std::string_view name
                = word.substr(2, equals == word.npos ? word.npos : equals - 2);
            const TOption* o = FindLong(command, name);
            if (!o)
                return UsageError(command, "unknown option: --" + std::string(name));
            if (o->Value.empty()) {
                if (equals != word.npos)
                    return UsageError(command, "--" + std::string(name) + " takes no value");
                help |= o == &HelpOption;
                args.Given.emplace_back(o->Long, std::string());
            } else if (equals != word.npos) {
                // "--name=" is accepted with an empty value.
                args.Given.emplace_back(o->Long, std::string(word.substr(equals + 1)));
            } else if (i + 1 < argc) {
                // The next word is taken as it is, even if it starts with '-', and is skipped by
                // the loop.
                args.Given.emplace_back(o->Long, std::string(argv[++i]));
            } else {
                return UsageError(command, "--" + std::string(name) + " needs a value");
            }
            continue;
        }
        // One or more short options; the first that takes a value takes the rest of the word
        // or the next word.
        for (size_t k = 1; k < word.size(); ++k) {
            const TOption* o = FindShort(command, word[k]);
            if (!o)
                return UsageError(command, std::string("unknown option: -") + word[k]);
            if (o->Value.empty()) {
                help |= o == &HelpOption;
                // Stored under the long name, so Has and Value need not know which form was typed.
                args.Given.emplace_back(o->Long, std::string());
                continue;
            }
            if (k + 1 < word.size())
                args.Given.emplace_back(o->Long, std::string(word.substr(k + 1)));
            else if (i + 1 < argc)
                args.Given.emplace_back(o->Long, std::string(argv[++i]));
            else
                return UsageError(command, std::string("-") + word[k] + " needs a value");
            break;
        }
    }
    if (help) {
        StandardOutput().Write(HelpText(command));
        return 0;
    }
    return std::nullopt;
}
