/* Times whole runs of programs, as a shell starts them: each round starts every program
   once, in turn, with posix_spawn, and waits for it; the time of a run is taken with the
   monotonic clock around the spawn and the wait. Turns make the programs share whatever
   the machine is doing meanwhile. Prints a line for each program: its file's name, the
   median of its runs in microseconds, then for each program in the order given the
   median over the rounds of its time divided by that program's (the first of them: by
   the first program's; its own is 1).
   usage: spawn_time ROUNDS PROGRAM [ARG...] [-- PROGRAM [ARG...]]...
   Standard output of the programs goes to /dev/null. */

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { most_programs = 8 };

static int by_value(const void* a, const void* b)
{
    const double x = *(const double*)a;
    const double y = *(const double*)b;
    return (x > y) - (x < y);
}

static double median(double* v, int n)
{
    qsort(v, (size_t)n, sizeof *v, by_value);
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv)
{
    char** programs[most_programs];
    int count = 0;
    int rounds;
    int i;
    int r;
    int j;
    double* times[most_programs];
    double* ratios;
    double ratio[most_programs][most_programs];
    posix_spawn_file_actions_t quiet;

    if (argc < 3 || (rounds = atoi(argv[1])) < 1) {
        fprintf(stderr, "usage: spawn_time ROUNDS PROGRAM [ARG...] [-- PROGRAM [ARG...]]...\n");
        return 2;
    }
    programs[count++] = argv + 2;
    for (i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "--") == 0 && i + 1 < argc && count < most_programs) {
            argv[i] = NULL;
            programs[count++] = argv + i + 1;
        }
    }
    for (i = 0; i < count; ++i) {
        times[i] = calloc((size_t)rounds, sizeof(double));
        if (times[i] == NULL) {
            return 1;
        }
    }
    ratios = calloc((size_t)rounds, sizeof(double));
    if (ratios == NULL) {
        return 1;
    }
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);

    for (r = 0; r < rounds; ++r) {
        for (i = 0; i < count; ++i) {
            pid_t pid;
            int status;
            const double start = now();
            if (posix_spawn(&pid, programs[i][0], &quiet, NULL, programs[i], environ) != 0 ||
                waitpid(pid, &status, 0) != pid) {
                fprintf(stderr, "spawn_time: cannot run %s\n", programs[i][0]);
                return 1;
            }
            times[i][r] = now() - start;
        }
    }
    /* The ratios first: a median sorts its values, and the times are paired by round. */
    for (i = 0; i < count; ++i) {
        for (j = 0; j < count; ++j) {
            for (r = 0; r < rounds; ++r) {
                ratios[r] = times[i][r] / times[j][r];
            }
            ratio[i][j] = median(ratios, rounds);
        }
    }
    for (i = 0; i < count; ++i) {
        /* The program's own name, not its path: a folder's may hold blanks. */
        const char* slash = strrchr(programs[i][0], '/');
        printf("%s %.1f", slash != NULL ? slash + 1 : programs[i][0], median(times[i], rounds) * 1e6);
        for (j = 0; j < count; ++j) {
            printf(" %.3f", ratio[i][j]);
        }
        printf("\n");
    }
    return 0;
}
