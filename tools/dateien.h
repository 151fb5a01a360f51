#pragma once
// File helpers of the test tools.
#include <sys/stat.h>

// Do both names lead to the same existing file (device and inode)? Opening
// an output for writing would then empty the input before it is read.
inline bool selbeDatei(const char* a, const char* b) {
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
