#pragma once

// Turns the synchronised entities of the sync cache into a subject catalogue in the shape the application
// reads and writes it as `subject_catalog.synced.json`. The shipped catalogue is the base: what the service does
// not deliver is kept from it, and the banks of the delivered subjects are rebuilt from the service's topics.
// Any inconsistency fails the whole build, so a half-built catalogue is never written.

#include <filesystem>
#include <functional>
#include <string>

#include "base/errors.h"
#include "base/value.h"

namespace zedo::services::sync {

class SyncCache;

/// Every failure of a catalogue build.
class CatalogMaterializationError : public base::ValueError {
public:
    using ValueError::ValueError;
};

/// The catalogue store's normalisation of a raw catalogue (levels, subject rows, the subject-66 sections, the
/// network bank, the page templates). The store lives above this layer, so its caller hands it in.
using CatalogNormalizer = std::function<base::Value(const base::Value& raw)>;

/// What a build reads besides the cache.
struct CatalogInputs {
    std::filesystem::path base_catalog_path; ///< the shipped `subject_catalog.json`
    std::filesystem::path asset_root;        ///< the `assets` folder whose `sync` folder holds the images
    CatalogNormalizer normalize;
};

/// The normalised synchronised catalogue, or CatalogMaterializationError.
base::Value build_catalog(const SyncCache& cache, const CatalogInputs& inputs);

/// Builds the catalogue and replaces `destination` whole with its canonical text and a line feed; returns the
/// lower-case hexadecimal SHA-256 of the bytes written. On any failure the previous file stays as it was.
std::string materialize_catalog(const SyncCache& cache, const std::filesystem::path& destination,
                                const CatalogInputs& inputs);

} // namespace zedo::services::sync
