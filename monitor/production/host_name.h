// The name of the machine a run took place on, for the JUnit file's hostname: as the system
// gives it (UTF-8), or "localhost" when the system gives none.
#pragma once

#include <string>

std::string hostName();
