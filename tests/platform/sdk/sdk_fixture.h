#pragma once
// Test fixture for the SDK simulators: an engine, a fresh writable data folder on disk, an empty
// SDK call log, and the reading of files the simulators write.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sdk/sdk_call_log.h"
#include "tests/platform/engine/engine_fixture.h"

namespace keel::testing {

class SdkTest : public EngineTest {
protected:
    SdkTest() {
        std::string pattern = (std::filesystem::temp_directory_path() / "keel_sdk_XXXXXX").string();
        m_data = ::mkdtemp(pattern.data());
        engine::Application::SetWritableFolder(m_data.string());
        sdk::SdkCallLog::Clear();
    }
    ~SdkTest() override { std::filesystem::remove_all(m_data); }

    const std::filesystem::path& data() const { return m_data; }
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The files of a folder of the data folder, sorted by name.
    std::vector<std::filesystem::path> Files(const std::string& folder) const {
        std::vector<std::filesystem::path> out;
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator(m_data / folder, ec))
            out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::filesystem::path m_data;
};

}  // namespace keel::testing
