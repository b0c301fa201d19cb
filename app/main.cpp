#include "app/application.h"

// Arguments are ignored: Mosaro has no command line.
int main(int, char* argv[]) {
    return RunMosaro(argv[0]);
}
