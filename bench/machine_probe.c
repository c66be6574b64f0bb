/* What the machine itself gives a program run on every core at once: a loop of arithmetic that
 * touches no memory, and random reads over an array of the given size, each run once alone and
 * then as many copies side by side. The processor time of the copies over that of the one alone
 * says how much of a parallel run's extra time is the machine's (shared caches and memory). */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "machine_probe arithmetic <iterations> | reads <megabytes> <passes>\n");
        return 2;
    }
    if (argv[1][0] == 'a') {
        const long n = atol(argv[2]);
        double x = 1.0;
        for (long i = 0; i < n; ++i) {
            x = x * 1.0000001 + 1e-9;
            if (x > 2.0) x -= 1.0;
        }
        printf("%f\n", x);
        return 0;
    }
    const size_t count = (size_t)atol(argv[2]) * 1024 * 1024 / sizeof(double);
    const int passes = argc > 3 ? atoi(argv[3]) : 1;
    double* values = malloc(count * sizeof(double));
    if (!values || count == 0) return 1;
    for (size_t i = 0; i < count; ++i) values[i] = (double)i;
    unsigned long long at = 1;
    double sum = 0.0;
    for (int pass = 0; pass < passes; ++pass)
        for (size_t i = 0; i < count; ++i) {
            at = at * 2862933555777941757ULL + 3037000493ULL;
            sum += values[at % count];
        }
    printf("%f\n", sum);
    free(values);
    return 0;
}
