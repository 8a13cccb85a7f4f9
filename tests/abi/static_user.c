/* A C program linked with the static library that calls nothing of the library but platform
 * services: the library is loaded all the same (its module registered, its local heap set up), as it
 * is when the shared library is opened. Exit status 0 when it is. */
#include <stdio.h>

#include "kavlib1/kavlib1.h"

int main(void) {
  int failures = 0;
  HINSTANCE lib = LoadLibrary("KAVLIB1");
  if (lib < HINSTANCE_ERROR) {
    fprintf(stderr, "static_user: the library's module is not there\n");
    ++failures;
  } else {
    if (GetProcAddress(lib, "READPCX") == NULL) {
      fprintf(stderr, "static_user: the module lists no READPCX\n");
      ++failures;
    }
    FreeLibrary(lib);
  }
  HLOCAL block = LocalAlloc(LHND, 100);
  if (block == 0) {
    fprintf(stderr, "static_user: the local heap is not set up\n");
    ++failures;
  } else {
    LocalFree(block);
  }
  return failures == 0 ? 0 : 1;
}
