/* A host written in C, with no Qt of its own: it runs the module's dialog (offscreen, answered
 * by the driver), checks that its own process state came through every run as it was, and
 * exits without unloading the module, by exit() or by returning from main as argv[3] says.
 * Usage: ExitHost MODULE DRIVER exit|return FOLDER. Run under LANG=de_DE.UTF-8. Exit status 0
 * is success, 1 a failed check; 77 (skipped) where that locale is not there, after the same
 * checks and the same ending. */
#include <dlfcn.h>
#include <locale.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int (*Init)(int, int);

static int failures = 0;

#define CHECK(condition)                                         \
  do {                                                           \
    if (!(condition)) {                                          \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                \
    }                                                            \
  } while (0)

static void HostHandler(int signal) { (void)signal; }

static void* Symbol(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  if (symbol == NULL) {
    fprintf(stderr, "no %s\n", name);
    exit(1);
  }
  return symbol;
}

static Init init;
static void* CallFromAnotherThread(void* result) {
  *(int*)result = init(4, 3);
  return NULL;
}

/* The host's state as it set it up: compared after every run. */
static void CheckHostState(const char* folder) {
  char number[16];
  char here[4096];
  struct sigaction action;
  CHECK(strcmp(setlocale(LC_ALL, NULL), "C") == 0);
  snprintf(number, sizeof number, "%.2f", 1.5);
  CHECK(strcmp(number, "1.50") == 0);
  CHECK(getcwd(here, sizeof here) != NULL && strcmp(here, folder) == 0);
  CHECK(getenv("ORV_HOST_VARIABLE") != NULL && strcmp(getenv("ORV_HOST_VARIABLE"), "host") == 0);
  CHECK(getenv("ORV_NEW_VARIABLE") == NULL);
  CHECK(sigaction(SIGUSR1, NULL, &action) == 0 && action.sa_handler == HostHandler);
  CHECK(sigaction(SIGPIPE, NULL, &action) == 0 && action.sa_handler == SIG_IGN);
}

int main(int argc, char** argv) {
  void* module;
  void* driver;
  void (*start)(int, int);
  void (*stop)(void);
  int (*answered)(void);
  const char* (*message)(void);
  pthread_t other;
  int otherResult = 0;
  int before;
  char folder[4096];

  int skipped;
  locale_t german;

  if (argc < 5) return 2;
  german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", (locale_t)0);
  skipped = german == (locale_t)0;
  if (!skipped) freelocale(german);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("ORV_HOST_VARIABLE", "host", 1);
  signal(SIGUSR1, HostHandler);
  signal(SIGPIPE, SIG_IGN);
  if (chdir(argv[4]) != 0) return 2;
  if (getcwd(folder, sizeof folder) == NULL) return 2;

  module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  driver = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
  if (module == NULL || driver == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  init = (Init)Symbol(module, "DLLInitialization");
  start = (void (*)(int, int))Symbol(driver, "DriverStart");
  stop = (void (*)(void))Symbol(driver, "DriverStop");
  answered = (int (*)(void))Symbol(driver, "DriverDialogsAnswered");
  message = (const char* (*)(void))Symbol(driver, "DriverLastMessage");

  /* A run during which the process's state is changed behind the host's back. */
  start(1, 0);
  CHECK(init(4, 3) == -1);
  stop();
  CheckHostState(folder);

  /* A run that fails inside the loop: -1 after a message saying so, and the next run works. */
  start(0, 1);
  CHECK(init(4, 3) == -1);
  stop();
  CHECK(strstr(message(), "injected failure") != NULL);
  before = answered();
  start(0, 0);
  CHECK(init(4, 3) == -1);
  stop();
  CHECK(answered() > before);
  CheckHostState(folder);

  /* Another thread is refused at once, with nothing shown. */
  before = answered();
  start(0, 0);
  CHECK(pthread_create(&other, NULL, CallFromAnotherThread, &otherResult) == 0);
  CHECK(pthread_join(other, NULL) == 0);
  stop();
  CHECK(otherResult == -1);
  CHECK(answered() == before);

  if (failures != 0) return 1;
  if (skipped) fprintf(stderr, "de_DE.UTF-8 is not there: the locale went untested\n");
  /* Neither library is unloaded: the module's state goes with the process. */
  if (strcmp(argv[3], "exit") == 0) exit(skipped ? 77 : 0);
  return skipped ? 77 : 0;
}
