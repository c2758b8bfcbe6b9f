#pragma once
// The stop requests a process receives: SIGINT (ctrl-c) and SIGTERM.
namespace platform {

// Installs handler for both signals (sigaction, restarted system calls, the handler's signal
// blocked while it runs); false when the system refuses. The handler must only set a
// volatile sig_atomic_t: nothing else is safe inside a signal handler.
bool installStopSignalHandler(void (*handler)(int));

}  // namespace platform
