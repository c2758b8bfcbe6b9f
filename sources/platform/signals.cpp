/*
 * Registers one handler for SIGINT, then SIGTERM, from the same record; when the second call
 * fails, the first registration stays in place.
 */
#include "platform/signals.h"

#include <signal.h>

#include <cstring>

namespace platform {

bool installStopSignalHandler(void (*handler)(int))
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

}  // namespace platform
