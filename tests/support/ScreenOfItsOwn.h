// An X server (Xvfb) of a given screen size started by a test or a benchmark for itself, with a
// window manager (openbox, with its settings as installed) when asked, both ended with it. The
// shared servers of scripts/test are 1920 x 1080; a screen of another size is a server of its own,
// so that no other test ever meets a screen it did not expect.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ProgramProcess.h"

namespace app_test {

class ScreenOfItsOwn {
public:
    ScreenOfItsOwn() = default;
    ~ScreenOfItsOwn()
    {
        Stop(m_windowManager);
        Stop(m_server);
    }
    ScreenOfItsOwn(const ScreenOfItsOwn&) = delete;
    ScreenOfItsOwn& operator=(const ScreenOfItsOwn&) = delete;

    // Starts the server with a screen of width x height (24-bit colour) and, with windowManager,
    // openbox on it; true once the server accepts clients and the window manager manages the
    // screen (each within 30 seconds).
    bool Start(int width, int height, bool windowManager)
    {
        int ready[2];
        if (pipe(ready) != 0) return false;
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        m_server = Spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                         ready[1]);
        close(ready[1]);
        m_display = ReadDisplay(ready[0]);
        close(ready[0]);
        if (m_display.empty()) return false;
        if (!windowManager) return true;
        const std::filesystem::path started = std::filesystem::temp_directory_path() /
                                              ("vantrel-openbox-" + std::to_string(getpid()) + "-" + m_display.substr(1));
        std::filesystem::remove(started);
        setenv("VANTREL_OWN_SCREEN_READY", started.c_str(), 1);
        m_windowManager = Spawn({"openbox", "--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml", "--startup",
                                 "sh -c 'echo ready > \"$VANTREL_OWN_SCREEN_READY\"'"},
                                -1, m_display);
        const bool managing = ProgramProcess::WaitFor([&] { return std::filesystem::exists(started); });
        std::filesystem::remove(started);
        return managing;
    }

    // The server's name for DISPLAY (":N"); empty before Start.
    const std::string& Display() const { return m_display; }

private:
    // The display number the server writes once it accepts clients, as ":N"; empty when it ends
    // or stays silent.
    static std::string ReadDisplay(int fd)
    {
        std::string number;
        char c;
        while (read(fd, &c, 1) == 1 && c != '\n') number += c;
        return number.empty() ? "" : ":" + number;
    }

    // Runs the program, keeping `keepFd` open in it, with DISPLAY set when given; it ends with
    // this process.
    static pid_t Spawn(std::vector<std::string> args, int keepFd, const std::string& display = "")
    {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid != 0) return pid;
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd) close(fd);
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execvp(argv[0], argv.data());
        _exit(127);
    }

    static void Stop(pid_t pid)
    {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }

    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    std::string m_display;
};

}  // namespace app_test
