#pragma once
// Whole processes timed side by side with their peers (LibreOffice, python's dbfread, cat): the
// wall and CPU seconds and the peak memory of one run, and the median of several.

#include <QElapsedTimer>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vatrix::bench {

struct ProcessRun {
    double wall = 0, cpu = 0, peakMB = 0;
    int status = 0;
};

/// Runs `argv` (a program found on PATH or a path) and waits for it; with `quiet`, what it
/// prints goes to /dev/null (a peer such as cat is timed without a terminal to write to).
inline ProcessRun runProcess(const std::vector<std::string> &argv, bool quiet = false)
{
    ProcessRun run;
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = fork();
    if (pid == 0) {
        if (quiet) {
            const int sink = open("/dev/null", O_WRONLY);
            dup2(sink, 1);
            dup2(sink, 2);
        }
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.wall = double(clock.nsecsElapsed()) / 1e9;
    run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
              + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakMB = double(usage.ru_maxrss) / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace vatrix::bench
