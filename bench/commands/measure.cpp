// Runs one command and reports its wall time and peak resident memory. The
// numbers come from this small launcher rather than from the script that
// drives the runs: a child forked from a large process would count the
// parent's pages in its peak.
//   bench_measure RESULT_FILE STDOUT_FILE COMMAND [ARGS...]
// STDOUT_FILE "-" discards the command's output. Writes "SECONDS PEAK_BYTES"
// to RESULT_FILE; exits with the command's status.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_measure RESULT_FILE STDOUT_FILE COMMAND [ARGS...]\n");
        return 2;
    }
    const bool discard = argv[2][0] == '-' && argv[2][1] == '\0';
    const int out = ::open(discard ? "/dev/null" : argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        std::perror(argv[2]);
        return 2;
    }
    timespec start{}, end{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out, 1);
        ::execvp(argv[3], argv + 3);
        std::perror(argv[3]);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    ::clock_gettime(CLOCK_MONOTONIC, &end);
    const double seconds = static_cast<double>(end.tv_sec - start.tv_sec) + 1e-9 * static_cast<double>(end.tv_nsec - start.tv_nsec);
    std::FILE* result = std::fopen(argv[1], "w");
    if (result == nullptr) return 2;
    std::fprintf(result, "%.6f %lld\n", seconds, static_cast<long long>(usage.ru_maxrss) * 1024);
    std::fclose(result);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
