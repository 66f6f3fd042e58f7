// BinarySerializeOpt: the file side of the XML and binary forms.
#include "shell/resource/binary_serialize_opt.h"

#include <cerrno>
#include <cstring>
#include <iterator>

namespace keel::shell {

namespace {

template <Serializable T>
std::any XmlAs(const std::string& path) {
    std::unique_ptr<T> obj = BinarySerializeOpt::XmlDeserialize<T>(path);
    return obj ? std::any(std::shared_ptr<T>(std::move(obj))) : std::any();
}

}  // namespace

std::any BinarySerializeOpt::XmlDeserialize(const std::string& path, std::string_view type) {
    if (type == SerializableName<AssetBundleConfig>::value) return XmlAs<AssetBundleConfig>(path);
    if (type == SerializableName<BuffData>::value) return XmlAs<BuffData>(path);
    engine::Log::Error("此xml无法转成二进制: " + path + ",unknown class " + std::string(type));
    return {};
}

std::string BinarySerializeOpt::WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return "cannot open " + path + ": " + std::strerror(errno);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out ? "" : "cannot write " + path;
}

std::string BinarySerializeOpt::ReadFile(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot open " + path + ": " + std::strerror(errno);
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.bad() ? "cannot read " + path : "";
}

}  // namespace keel::shell
