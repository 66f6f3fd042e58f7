// Fuzz target: arbitrary bytes through the NRBF reader, whatever it accepts through the writer
// and the graph dump, and every input through the typed configuration/table decoders (they read
// the records without the reader's check of the whole graph).
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/formats/nrbf.h"
#include "shell/resource/asset_bundle_config.h"
#include "shell/resource/buff_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    auto config = keel::shell::AssetBundleConfig::FromNrbf(bytes);
    if (config.ok()) (void)config->ToJson();
    auto table = keel::shell::BuffData::FromNrbf(bytes);
    if (table.ok()) (void)table->ToJson();
    auto graph = keel::formats::nrbf::Read(bytes);
    if (!graph.ok()) return 0;
    (void)keel::formats::nrbf::DumpJson(graph.value());
    (void)keel::formats::nrbf::Write(graph.value());
    return 0;
}
