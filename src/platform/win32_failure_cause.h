// What a failed Win32 call means for the file, in the same words as on POSIX.
#pragma once

#include <string>

// Two numbers of winerror.h that mingw-w64's headers leave out.
#ifndef ERROR_DIRECTORY_NOT_SUPPORTED
#define ERROR_DIRECTORY_NOT_SUPPORTED 336L
#endif
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

namespace pr {

// The cause of a failure whose GetLastError() is err, e.g. "the disk is full".
std::string Win32Cause(unsigned long err);
// The system's own text of err, e.g. "The system cannot find the file specified."
std::string Win32Message(unsigned long err);

}  // namespace pr
