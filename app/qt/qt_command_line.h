// Qt: the Linux program's own options, around the ones Qt takes (-platform, -style, ...).
#pragma once

// Before the application object exists: --help and --version answer on standard output, without
// a display. The exit status to end with, or -1 to go on.
int answerHelpOrVersion(int argc, char** argv);

// After Qt took its own options out of argv: anything left is refused with one line on standard
// error. The exit status to end with (2), or -1 to go on.
int refuseLeftoverArguments(int argc, char** argv);

const char* qtProgramUsage();
