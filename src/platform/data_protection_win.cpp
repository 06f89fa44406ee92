/*
 * Protects and restores bytes through the Windows data protection calls, which keep the key
 * themselves, so nothing is stored here. Both directions share one routine that looks up the
 * system function, hands it a copy of the input and copies the result out of system memory.
 */
#include "platform/data_protection.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace zedo::platform {

namespace {

using ProtectFunction = BOOL(WINAPI*)(DATA_BLOB*, LPCWSTR, DATA_BLOB*, PVOID, CRYPTPROTECT_PROMPTSTRUCT*, DWORD,
                                      DATA_BLOB*);
using UnprotectFunction = BOOL(WINAPI*)(DATA_BLOB*, LPWSTR*, DATA_BLOB*, PVOID, CRYPTPROTECT_PROMPTSTRUCT*, DWORD,
                                        DATA_BLOB*);

/// Windows data protection for the current user, bound from crypt32.dll when a call is made.
class DpapiProtector final : public DataProtector {
public:
    std::string protect(std::string_view plain) const override { return transform(plain, true); }
    std::string unprotect(std::string_view blob) const override { return transform(blob, false); }

private:
    // The flag picks both the function name and the matching cast, and the two choices must stay
    // in step: GetProcAddress returns an untyped pointer, so the compiler cannot notice a
    // mismatch.
    static std::string transform(std::string_view input, bool protect)
    {
        HMODULE crypt32 = ::LoadLibraryW(L"crypt32.dll");
        FARPROC function = crypt32 == nullptr
                               ? nullptr
                               : ::GetProcAddress(crypt32, protect ? "CryptProtectData" : "CryptUnprotectData");
        if (function == nullptr) {
            throw DataProtectionError("Windows data protection is unavailable");
        }
        // At least one byte is allocated, also for empty input.
        std::vector<BYTE> buffer(input.size() + 1);
        // DATA_BLOB takes a non-const pointer, so the input is copied rather than having its const
        // cast away.
        std::memcpy(buffer.data(), input.data(), input.size());
        DATA_BLOB in{static_cast<DWORD>(input.size()), buffer.data()};
        DATA_BLOB out{0, nullptr};
        // CRYPTPROTECT_UI_FORBIDDEN makes a call that would need a prompt fail instead of showing
        // one.
        BOOL ok = protect ? reinterpret_cast<ProtectFunction>(reinterpret_cast<void*>(function))(
                                &in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)
                          : reinterpret_cast<UnprotectFunction>(reinterpret_cast<void*>(function))(
                                &in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
        std::string result;
        if (ok && out.pbData != nullptr) {
            // The length comes from cbData, so zero bytes inside the data survive.
            result.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
        }
        // The system allocates the output and the caller must release it with LocalFree. This
        // happens before the failure check, so the throw below does not skip it.
        if (out.pbData != nullptr) {
            ::LocalFree(out.pbData);
        }
        if (!ok) {
            throw DataProtectionError("Windows data protection failed");
        }
        return result;
    }
};

} // namespace

// The environment is not consulted, as no folder or key file is needed.
std::unique_ptr<DataProtector> make_user_data_protector(const EnvLookup&)
{
    return std::make_unique<DpapiProtector>();
}

} // namespace zedo::platform
