// An X server (Xvfb) of a given screen size started by a test or a benchmark for itself, with a
// window manager (openbox, with its settings as installed) when asked, both ended with it. The
// shared servers of scripts/test are 1920 x 1080; a screen of another size is a server of its own,
// so that no other test ever meets a screen it did not expect.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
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
                         {}, ready[1]);
        close(ready[1]);
        m_display = ReadDisplay(ready[0]);
        close(ready[0]);
        if (m_display.empty()) return false;
        if (!windowManager) return true;
        const std::filesystem::path started = std::filesystem::temp_directory_path() /
                                              ("vantrel-openbox-" + std::to_string(getpid()) + "-" + m_display.substr(1));
        std::filesystem::remove(started);
        m_windowManager = Spawn({"openbox", "--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml", "--startup",
                                 "sh -c 'echo ready > \"$VANTREL_OWN_SCREEN_READY\"'"},
                                {{"DISPLAY", m_display}, {"VANTREL_OWN_SCREEN_READY", started.string()}});
        const bool managing = ProgramProcess::WaitFor([&] { return std::filesystem::exists(started); });
        std::filesystem::remove(started);
        return managing;
    }

    // The server's name for DISPLAY (":N"); empty before Start.
    const std::string& Display() const { return m_display; }

private:
    // The display number the server writes once it accepts clients, as ":N"; empty when it ends
    // or stays silent for 30 seconds.
    static std::string ReadDisplay(int fd)
    {
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd in{fd, POLLIN, 0};
            char c;
            if (left.count() <= 0 || poll(&in, 1, static_cast<int>(left.count())) != 1 || read(fd, &c, 1) != 1) return "";
            if (c == '\n') return number.empty() ? "" : ":" + number;
            number += c;
        }
    }

    // Runs the program found on PATH (empty when none) with this process's environment changed by `overrides`,
    // keeping `keepFd` open in it and its output quiet; it ends with this process. Everything is
    // made before the fork: the child calls only what is safe in a copy of a threaded process.
    static pid_t Spawn(std::vector<std::string> args, const std::map<std::string, std::string>& overrides, int keepFd = -1)
    {
        const std::string path = ProgramProcess::Executable(args[0]);
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (overrides.count(entry.substr(0, entry.find('='))) == 0) env.push_back(entry);
        }
        for (const auto& [name, value] : overrides) env.push_back(name + "=" + value);
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid != 0) return pid;
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd) close(fd);
        execve(path.c_str(), argv.data(), envp.data());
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
