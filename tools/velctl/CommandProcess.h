// One velctl command run as a process, shared by velctl and its Qt-linked helper programs
// (velctl-print, velctl-dde): the console desktop and private temporary directory of the run,
// standard output checked to the end, SIGPIPE ending the run as other tools end, and on
// SIGINT, SIGTERM or SIGHUP the terminal restored and the run's temporary files removed. Notes
// are left to the process's exit (TNoteArray::LeaveNotesToExit).
#pragma once

#include <string>

// Call first in main: sets up the signal handling.
void BeginCommandProcess();

// Runs the command with the words after its name, in the console desktop and a private
// temporary directory.
int RunInConsole(int (*run)(int argc, char** argv), int argc, char** argv);

// The process's exit status after the command's own (see FinishOutput); ends by SIGPIPE
// when the reader closed the pipe.
int EndCommandProcess(int status, int writeFailure);

// Replaces the process with the helper program `name` (found beside velctl in a build tree,
// else in velctl's installed helper directory) given argv; returns 1 after reporting why it
// could not.
int RunHelperProgram(const char* name, int argc, char** argv);

// A file the run made that a signal must not leave behind; Forget it once it is gone or kept.
// At most a few are held at once.
void RemoveOnSignal(const std::string& path);
void ForgetOnSignal(const std::string& path);

// The terminal state to put back on a signal, while the terminal is changed (no echo).
struct termios;
void RestoreOnSignal(int fd, const termios& saved);
void TerminalRestored();
