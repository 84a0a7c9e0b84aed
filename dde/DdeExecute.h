// Execute strings: bracketed command groups with optional argument lists, run one group at a
// time against the commands of a topic, and the built-in Result command whose item answers one
// request with the text of the last command. The grammar's error texts are the protocol's own.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dde/DdeServer.h"

struct TDdeCommandGroup {
    const DdeCommand* Command = nullptr;
    std::vector<std::string> Args;
};

// The command of the topic named name, compared without regard to case; null when none.
DdeCommand* FindCommand(DdeTopic& topic, std::string_view name);

// Parses the group starting at text[pos]. On success pos stands after the group and the white
// space that follows it; otherwise the answer is the error text.
std::optional<std::string_view> ParseCommandGroup(
    std::string_view text, size_t& pos, DdeTopic& topic, TDdeCommandGroup& group);

// Runs every group of the command string for the conversation conv, left to right; groups
// before a syntax error or a failing command keep their effect. True when all succeeded.
bool RunCommandString(DdeTopic& topic, THConv conv, std::string_view text);

// The Result command: defines the item that will answer the conversation's next results.
bool ResultCommand(DdeTopic& topic, std::string& result, std::span<const std::string> args);
