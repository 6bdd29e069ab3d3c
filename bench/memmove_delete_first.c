/* The yardstick for deleting record 0 of a table: what a plain C program
 * does with the same bytes, without any journal. Maps the whole file, moves
 * every later record down with one memmove, cuts the file, writes the count
 * and flushes. Returns the seconds it took, or a negative value on failure. */
#define _FILE_OFFSET_BITS 64
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

double memmove_delete_first(const char* path, uint32_t record_size) {
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  int fd = open(path, O_RDWR);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || (uint64_t)st.st_size < 4 + (uint64_t)record_size) {
    close(fd);
    return -1;
  }
  size_t size = (size_t)st.st_size;
  size_t records = (size - 4) / record_size;
  unsigned char* view = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    close(fd);
    return -1;
  }
  memmove(view + 4, view + 4 + record_size, (records - 1) * record_size);
  munmap(view, size);
  int32_t count = (int32_t)(records - 1);
  unsigned char field[4] = {(unsigned char)count, (unsigned char)(count >> 8),
                            (unsigned char)(count >> 16), (unsigned char)(count >> 24)};
  int failed = ftruncate(fd, (off_t)(4 + (records - 1) * (uint64_t)record_size)) != 0 ||
               pwrite(fd, field, 4, 0) != 4 || fsync(fd) != 0;
  failed |= close(fd) != 0;
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (failed) return -1;
  return (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
}
