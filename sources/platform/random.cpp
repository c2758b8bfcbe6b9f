/*
 * Calls getrandom until count reaches zero, since one call may deliver fewer bytes than asked or
 * be interrupted by a signal.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>

namespace platform {

bool fillRandomBytes(void* buffer, std::size_t count)
{
    unsigned char* out = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        const ssize_t got = getrandom(out, count, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace platform
