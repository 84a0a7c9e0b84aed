// velctl-print: velctl's print command, which lays pages out on Qt's printer device. velctl
// runs it for `velctl print`, so the rest of velctl links no Qt.
#include "tools/velctl/CommandProcess.h"
#include "tools/velctl/PrintCommand.h"

int main(int argc, char** argv)
{
    BeginCommandProcess();
    return EndCommandProcess(RunInConsole(RunPrintCommand, argc - 1, argv + 1), 1);
}
