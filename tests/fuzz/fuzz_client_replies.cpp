// Feeds parsed JSON to the reply checks of the sync client (envelope, manifest, change page), the subject update
// client (manifest) and the program release client (release record). Replies come from a server and may be
// anything; each must be refused with the client's own error, never crash or escape as another one.
#include <cstddef>
#include <cstdint>

#include "fuzz_json_input.h"
#include "services/program_update/program_release.h"
#include "services/subject_update/subject_update_contracts.h"
#include "services/sync/sync_contracts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zedo;
    const auto reply = fuzz::parse_json_input(data, size);
    if (!reply) {
        return 0;
    }
    fuzz::refusal_allowed([&] { (void)services::sync::unwrap_api_envelope(*reply); });
    fuzz::refusal_allowed([&] { (void)services::sync::validate_manifest(*reply); });
    fuzz::refusal_allowed([&] { (void)services::sync::validate_changes(*reply, base::Value(4), base::Value(100)); });
    try {
        (void)services::validate_subject_update_manifest(*reply, "11", 1, "1.2.0");
    } catch (const services::SubjectUpdateContractError&) {
    }
    fuzz::refusal_allowed([&] { services::validate_release(*reply, services::linux_release_rules()); });
    fuzz::refusal_allowed([&] { services::validate_release(*reply, services::windows_release_rules()); });
    return 0;
}
