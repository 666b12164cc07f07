/*
 * child_usage.c - vtalarm-bench-child RESULT PROGRAM [ARGS...]: runs one
 * program as a whole process, its output thrown away, and writes to RESULT
 * the line "EXIT WALL_US MAXRSS_KB USER_US SYS_US": what the program's
 * exit, wall time, peak resident memory and CPU times were, as a shell's
 * `/usr/bin/time -v` sees them.
 *
 * The benchmarks start their whole processes through this small program
 * rather than by themselves: a process's peak memory counts the memory of
 * the process it was started from as it was at the start (the kernel keeps
 * the larger), and the benchmark process holds far more than the runner
 * does. Starting from here, the floor is this program's own few hundred KB.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long micros(const struct timespec* t) { return (long long)t->tv_sec * 1000000LL + t->tv_nsec / 1000; }

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: vtalarm-bench-child RESULT PROGRAM [ARGS...]\n");
    return 2;
  }
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return 1;
  clock_gettime(CLOCK_MONOTONIC, &end);
  FILE* out = fopen(argv[1], "w");
  if (!out) return 1;
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  fprintf(out, "%d %lld %ld %lld %lld\n", code, micros(&end) - micros(&start), usage.ru_maxrss,
          (long long)usage.ru_utime.tv_sec * 1000000LL + usage.ru_utime.tv_usec,
          (long long)usage.ru_stime.tv_sec * 1000000LL + usage.ru_stime.tv_usec);
  return fclose(out) == 0 ? 0 : 1;
}
