// A stand-in for a program whose answer a test decides, built as a real program for every platform: it prints
// ZEDO_TEST_STAND_IN_OUTPUT and a line feed and exits with the status ZEDO_TEST_STAND_IN_STATUS (0 unset).

#include <cstdio>
#include <cstdlib>

int main()
{
    const char* output = std::getenv("ZEDO_TEST_STAND_IN_OUTPUT");
    const char* status = std::getenv("ZEDO_TEST_STAND_IN_STATUS");
    std::printf("%s\n", output != nullptr ? output : "");
    return status != nullptr ? std::atoi(status) : 0;
}
