// Keeps a Wine prefix's desktop open for a whole test run (scripts/test-windows starts one per Wine server and the
// server's end stops it). Wine closes a desktop, and ends its explorer.exe, a moment after the last program using it
// has ended; the next program that needs one starts it again, and such a start among many programs starting under
// load can leave both waiting on each other until CTest's time-out. A program that owns a window keeps the desktop
// in use, so it is started once, before any test. When its window exists (the desktop is up), it writes the file
// "desktop-ready" in its working folder for the script to wait for.
#include <windows.h>

int main()
{
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (window == nullptr)
        return 1;
    HANDLE ready =
        CreateFileW(L"desktop-ready", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE)
        return 1;
    CloseHandle(ready);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}
