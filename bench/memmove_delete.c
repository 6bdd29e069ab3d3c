/* The anchor of the delete benchmark: deletes record INDEX of a table file
 * the plainest way, with the later records moved down by one memmove in a
 * mapping of the whole file, then the file shortened, the count written and
 * everything flushed.
 *
 *   memmove_delete FILE RECORD_SIZE INDEX */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s FILE RECORD_SIZE INDEX\n", argv[0]);
    return 2;
  }
  const size_t r = strtoul(argv[2], NULL, 10);
  const size_t index = strtoul(argv[3], NULL, 10);
  int fd = open(argv[1], O_RDWR);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return 1;
  const size_t size = (size_t)st.st_size;
  const size_t n = (size - 4) / r;
  if (index >= n) return 1;
  uint8_t* map = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return 1;
  const size_t at = 4 + index * r;
  memmove(map + at, map + at + r, 4 + n * r - at - r);
  const int32_t count = (int32_t)(n - 1);
  memcpy(map, &count, 4);
  if (msync(map, size, MS_SYNC) != 0) return 1;
  munmap(map, size);
  if (ftruncate(fd, (off_t)(4 + (n - 1) * r)) != 0 || fsync(fd) != 0) return 1;
  return close(fd) == 0 ? 0 : 1;
}
