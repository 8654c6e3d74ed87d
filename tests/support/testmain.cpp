// main() of a folder's test program: runs the test its first argument
// names (see testhome.h).
#include "support/testhome.h"

int main(int argc, char **argv)
{
    return runRegisteredTest(argc, argv);
}
