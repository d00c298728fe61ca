#pragma once
// The system's error numbers (errno) as a user reads them: the errors a user meets with files
// and folders in German, the system's own text for the rest. Beside the sink, as every layer
// that reports, the sink itself among them, may name a system error.

#include <string>

std::string SystemErrorText(int Errno);
