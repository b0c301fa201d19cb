#include <signal.h>

#include "app/application.h"

// Arguments are ignored: Mosaro has no command line.
int main(int, char* argv[]) {
    // Past a file-size limit a write then fails with EFBIG, which is reported and
    // cut back, instead of the signal ending the process half-way.
    ::signal(SIGXFSZ, SIG_IGN);
    return RunMosaro(argv[0]);
}
