// A stand-in for an installation's launcher, copied into the installation by the program-update test: it writes
// what it was started with to the file named by ZEDO_TEST_LAUNCHER_RECORD, "root=<KARVO_ZEDO_CONTENT_ROOT>"
// and "health=<KARVO_ZEDO_HEALTH_FILE, or unset>" on two lines, and ends.

#include <cstdlib>
#include <fstream>
#include <string>

int main()
{
    const char* record = std::getenv("ZEDO_TEST_LAUNCHER_RECORD");
    if (record == nullptr) {
        return 2;
    }
    const char* root = std::getenv("KARVO_ZEDO_CONTENT_ROOT");
    const char* health = std::getenv("KARVO_ZEDO_HEALTH_FILE");
    std::ofstream(record, std::ios::binary)
        << "root=" << (root != nullptr ? root : "") << "\nhealth=" << (health != nullptr ? health : "unset") << "\n";
    return 0;
}
