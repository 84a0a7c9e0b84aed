// velctl-dde: velctl's dde command, the client of a running Vel over Qt's D-Bus. velctl runs it
// for `velctl dde`, so the rest of velctl links no Qt.
#include "tools/velctl/CommandProcess.h"
#include "tools/velctl/DdeCommand.h"

int main(int argc, char** argv)
{
    BeginCommandProcess();
    return EndCommandProcess(RunInConsole(RunDdeCommand, argc - 1, argv + 1), 1);
}
