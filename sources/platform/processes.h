#pragma once
// Programs that the runtime starts to run on their own, beside the process and past its calls.
//
// Rules a caller must know:
// - A started program runs in a new session, in its own current folder, with its standard input
//   from the null device, its standard output and error into one file of that folder, and no
//   other descriptor of this process. No command interpreter is involved: the arguments reach it
//   as they are, and signal dispositions and the signal mask are the defaults.
// - This process reaps every program it started once it ends, so none stays as a zombie: the
//   first start installs a handler of SIGCHLD that waits only for these programs and then calls
//   the handler it replaced (a SIGCHLD already ignored needs none and is left so). Other children
//   of the process are left to their own waits.
// - At most 1024 started programs are watched at once; a start beyond them is refused.
#include <string>
#include <vector>

namespace platform {

struct DetachedProgram {
    std::string folder;                  // the program's current folder
    std::string program;                 // the file run, taken in `folder` when it is relative
    std::vector<std::string> arguments;  // the whole argument list, its name first
    std::string outputFile;              // created or emptied, taken in `folder` when relative
};

// Starts the program without waiting for it: its process id, or -1 with the system's text in
// `error`.
int startDetachedProgram(const DetachedProgram& start, std::string& error);

}  // namespace platform
