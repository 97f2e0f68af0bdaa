// Why a serial device could not be opened, in words that tell the user what
// to do: for a permission refusal, the group that owns the device (usually
// dialout) and how to join it.
#pragma once

#include <string>

namespace zelvo::serial {

// The message of a failed open of the device at path with the error number
// err: openError (the port's own message), a blank line, and the cause in
// words with its remedy: for EACCES or EPERM PermissionHint(path), else
// DescribeSerialOpenFailure. err 0 adds nothing.
std::string OpenErrorText(const char* openError, const std::string& path, int err);

// Who may open the device at path and how to become one of them.
std::string PermissionHint(const std::string& path);

}  // namespace zelvo::serial
