/*
 * Hands the command line to the shared runner and returns its result as the exit status.
 */
#include "support/test_environment.h"

int main(int argc, char** argv)
{
    return zedo::testing::run_all_tests(argc, argv);
}
