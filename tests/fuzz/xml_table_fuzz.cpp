// Fuzz target: bytes as the XML forms of the data table and the bundle configuration, plain and
// inside deeply nested elements; whatever is accepted is written back as XML and NRBF.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/resource/asset_bundle_config.h"
#include "shell/resource/buff_data.h"
#include "tests/fuzz/deep_nesting.h"

namespace {

void Read(const std::string& text) {
    auto table = keel::shell::BuffData::FromXml(text);
    if (table.ok()) {
        (void)table->ToXml();
        (void)table->ToNrbf();
    }
    auto config = keel::shell::AssetBundleConfig::FromXml(text);
    if (config.ok()) {
        (void)config->ToXml();
        (void)config->ToNrbf();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Read(std::string(reinterpret_cast<const char*>(data), size));
    if (auto deep = keel::fuzz::DeepNesting(data, size)) {
        std::string inner = keel::fuzz::Nest("<AllBuffList>", "</AllBuffList>", deep->levels,
                                             deep->inner);
        Read("<BuffData>" + inner + "</BuffData>");
        Read("<AssetBundleConfig>" + keel::fuzz::Nest("<ABList>", "</ABList>", deep->levels,
                                                      deep->inner) +
             "</AssetBundleConfig>");
    }
    return 0;
}
