#pragma once
// A bench that measures on several desktops runs itself again on each, as a child inside the command that
// starts that desktop (xvfb-run, tests/support/wayland_session.sh).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// Runs `command` (which ends with its own arguments and this program) with the environment variable
// `mark` set to `way`, the child's sign of what to measure; waits for it. False when it could not run or
// failed.
inline bool RunChild(const char* mark, const char* way, std::vector<std::string> command) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv(mark, way, 1);
        std::vector<char*> argv;
        for (std::string& part : command)
            argv.push_back(part.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        std::perror(program_invocation_short_name);
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
