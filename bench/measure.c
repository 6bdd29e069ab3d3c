/* Runs one program and prints its wall time, CPU time (user + system) and
 * peak resident memory, from getrusage of the child: a small launcher, so
 * that the child's peak is its own and not that of a big parent it was
 * forked from.
 *
 *   measure OUT PROGRAM [ARG...]     (OUT: file for the program's stdout, or -)
 * prints: wall_s cpu_s peak_kib */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s OUT PROGRAM [ARG...]\n", argv[0]);
    return 2;
  }
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    const char* out = argv[1][0] == '-' && argv[1][1] == 0 ? "/dev/null" : argv[1];
    int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 1) < 0) _exit(127);
    close(fd);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) < 0) return 1;
  clock_gettime(CLOCK_MONOTONIC, &end);
  double wall = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  double cpu = (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  printf("%.6f %.6f %ld\n", wall, cpu, usage.ru_maxrss);
  if (!WIFEXITED(status)) return 1;
  return WEXITSTATUS(status);
}
