/*
 * Turns an errno value into a short phrase without capital or full stop, ready to be set into a
 * longer message. Codes without a phrase of their own fall back to the system's text.
 */
#include <cerrno>
#include <cstring>

#include "platform/failure_cause.h"

namespace pr {

std::string PlainCause(int err) {
  switch (err) {
    case ENOSPC: return "the disk is full";
    case EDQUOT: return "the disk is full for the door's user (its quota is used up)";
    // The file size limit of the door's process, or the largest file the disk holds.
    case EFBIG: return "the disk is full for this file (it has reached the largest size allowed)";
    case EISDIR: return "it is a directory, not a file";
    case ENOENT: return "there is no such file";
    // The file code also passes ENOTDIR when an open fails with ENOENT because the parent
    // directory is missing, so the phrase covers both cases.
    case ENOTDIR: return "a directory on its path is missing or is not a directory";
    case EACCES:
    case EPERM: return "the user the door runs as has no permission for it";
    case EROFS: return "the disk is read-only";
    case ETXTBSY: return "it is a program that is running";
    case ENAMETOOLONG: return "its name is too long";
    case EINVAL: return "the system refuses the name or the request as invalid";
    case ELOOP: return "its links lead round in a circle or too far";
    case EBADF: return "the door had no open file for it";
    case EIO: return "the disk reports a fault reading or writing it";
    case EMFILE:
    case ENFILE: return "too many files are open";
    case ENOMEM: return "the system is out of memory";
    // Also the code the file code passes for a refused lock. On Linux EAGAIN has the same value,
    // so a separate case for it would not compile.
    case EWOULDBLOCK: return "another node holds it";
    case EEXIST: return "a file of that name is there already";
    case EBUSY: return "the system has it in use";
    case ENXIO:
    case ENODEV: return "the device it names is not there";
    // The text is copied at once, since a later strerror call may overwrite it.
    default: return std::string("the system reports \"") + std::strerror(err) + "\"";
  }
}

}  // namespace pr
