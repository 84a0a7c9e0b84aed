// "velctl settings [--reset]": the user settings as the program loads them at start-up, one
// Key=value line per key in the order of the settings table; --reset stores every default.
#pragma once

// argv holds the arguments after the word "settings". Returns 0 ok, 1 failure, 2 usage.
int RunSettingsCommand(int argc, char** argv);
