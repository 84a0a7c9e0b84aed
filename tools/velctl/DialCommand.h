// velctl dial NUMBER: dials NUMBER through the modem with the stored autodial settings, as if it
// had been confirmed in the Autodial dialog with the stored prefix, and hangs up when Enter is
// pressed or standard input ends. Exit status 0 dialled, 1 dialling failed, 2 usage error.
#pragma once

#include <cstdio>

int RunDialCommand(int argc, char** argv);

struct TAutodialSettings;
// The command over given settings, waiting on input for the hang-up.
int RunDialCommand(int argc, char** argv, const TAutodialSettings& settings, std::FILE* input);
