// The commands of velctl: each is described by a TCommand (usage, options, help) and run with
// the words after its name; each returns its exit status (0 success, 1 failed, 2 usage error).
// Option rows that several commands share are defined once here.
#pragma once

#include "tools/velctl/CommandLine.h"
#include "tools/velctl/TConsolePasswordForms.h"

inline constexpr TOption PasswordStdinOption { 0, "password-stdin", "",
    "read the file's password from the first line of standard input" };
inline constexpr TOption UpgradeOption { 0, "upgrade", "",
    "let a file that stores Windows-1252 become a Unicode notes file (Vel 1.2 and later)" };
inline constexpr TOption NewPasswordStdinOption { 0, "new-password-stdin", "",
    "read the new password from standard input (the line after the file's password when both "
    "come from there)" };

// Where a command's password questions are answered.
inline TConsolePasswordForms::TSource PasswordSource(bool fromStdin)
{
    return fromStdin ? TConsolePasswordForms::TSource::Stdin
                     : TConsolePasswordForms::TSource::Terminal;
}

// A usage error when both the file and the password are to come from standard input.
int CheckStdinUse(const TCommand& command, const TArguments& args, const std::string& file);

extern const TCommand ListUsage, ConvertUsage, ExportHtxUsage, GrepUsage;
extern const TCommand ShowUsage, AddUsage, SetUsage, RmUsage, RenameUsage;
extern const TCommand TitlesUsage, PasswdUsage, ResolveUsage;
extern const TCommand PrintUsage, SettingsUsage, DialUsage, DdeUsage;

int RunList(int argc, char** argv);
int RunConvert(int argc, char** argv);
int RunGrep(int argc, char** argv);
int RunShow(int argc, char** argv);
int RunAdd(int argc, char** argv);
int RunSet(int argc, char** argv);
int RunRm(int argc, char** argv);
int RunRename(int argc, char** argv);
int RunTitles(int argc, char** argv);
int RunPasswd(int argc, char** argv);

extern const TCommand EditUsage, ImportUsage;
int RunEdit(int argc, char** argv);
int RunImport(int argc, char** argv);
