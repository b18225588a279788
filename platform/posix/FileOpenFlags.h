#pragma once

#include <fcntl.h>

#include "platform/File.h"

namespace platform::detail {

// The open(2) access flags of a File mode.
inline int OpenFlags(File::Mode mode)
{
    switch (mode) {
    case File::Mode::ReadExisting:
        return O_RDONLY;
    case File::Mode::CreateTruncate:
        return O_WRONLY | O_CREAT | O_TRUNC;
    case File::Mode::ReadWriteCreate:
        return O_RDWR | O_CREAT;
    }
    return O_RDONLY;
}

}  // namespace platform::detail
