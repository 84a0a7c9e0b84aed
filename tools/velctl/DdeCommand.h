// velctl dde: talks to a running Vel over the session bus, as another program would over DDE.
// topics lists the topics, request prints an item's value, poke changes one, execute runs
// command strings (printing the Result item's text when they fail) and watch prints one line
// per change of an item. Exit status 0 acknowledged, 1 refused or not processed, 2 usage error.
#pragma once

// argv: the words after "dde".
int RunDdeCommand(int argc, char** argv);
