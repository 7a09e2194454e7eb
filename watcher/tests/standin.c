/* Stands in for ZB310ADriver in the watcher's tests, copied under that name.
 * Appends "start PID ARGS... HOME=..." to $STANDIN_LOG when it starts and
 * "term PID" when SIGTERM ends it; with STANDIN_TERM=ignore it ignores
 * SIGTERM. Ends by itself after a minute. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void note(const char *what, int argc, char **argv)
{
    const char *path = getenv("STANDIN_LOG");
    FILE *log = path ? fopen(path, "a") : NULL;
    if (!log)
        return;
    fprintf(log, "%s %d", what, (int)getpid());
    for (int i = 1; i < argc; ++i)
        fprintf(log, " %s", argv[i]);
    if (argc >= 0) {
        const char *home = getenv("HOME");
        fprintf(log, " HOME=%s", home ? home : "");
    }
    fputc('\n', log);
    fclose(log);
}

static void onTerm(int signo)
{
    (void)signo;
    note("term", -1, NULL);
    _exit(0);
}

int main(int argc, char **argv)
{
    const char *mode = getenv("STANDIN_TERM");
    signal(SIGTERM, mode && strcmp(mode, "ignore") == 0 ? SIG_IGN : onTerm);
    note("start", argc, argv);
    for (int i = 0; i < 600; ++i)
        usleep(100 * 1000);
    return 0;
}
