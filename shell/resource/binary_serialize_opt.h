#pragma once
// BinarySerializeOpt: reading and writing the two forms of a serialisable table or
// configuration (AssetBundleConfig, BuffData): the binary (NRBF) form shipped in bundles and the
// XML form used as plain files by tools.
//
//   BinarySerializeOpt::Xmlserialize("/tmp/buff.xml", table);                 // false + log
//   std::unique_ptr<BuffData> t = BinarySerializeOpt::BinaryDeserilize<BuffData>(CFG::TABLE_BUFF);
//
// Failures are logged and reported as false or null. The *Run and BinaryDeserilize forms read a
// text asset through the resource manager and release it (destroying its entry) once decoded.
// Main thread only; the results are owned by the caller.

#include <any>
#include <concepts>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "platform/formats/result.h"
#include "shell/resource/asset_bundle_config.h"
#include "shell/resource/buff_data.h"
#include "shell/resource/resource_manager.h"

namespace keel::shell {

// A class with both forms.
template <class T>
concept Serializable = requires(const T& t, std::span<const uint8_t> bytes, std::string_view text) {
    { T::FromNrbf(bytes) } -> std::same_as<formats::Result<T>>;
    { t.ToNrbf() } -> std::same_as<formats::Result<std::vector<uint8_t>>>;
    { T::FromXml(text) } -> std::same_as<formats::Result<T>>;
    { t.ToXml() } -> std::same_as<formats::Result<std::string>>;
};

// The class name that messages give for a serialisable class.
template <class T>
struct SerializableName;
template <>
struct SerializableName<AssetBundleConfig> {
    static constexpr const char* value = "AssetBundleConfig";
};
template <>
struct SerializableName<BuffData> {
    static constexpr const char* value = "BuffData";
};

class BinarySerializeOpt {
public:
    // Writes obj's XML form to the file at path (created or overwritten, UTF-8).
    template <Serializable T>
    static bool Xmlserialize(const std::string& path, const T& obj) {
        formats::Result<std::string> xml = obj.ToXml();
        std::string error = xml.ok() ? WriteFile(path, xml.value()) : xml.status().message();
        if (error.empty()) return true;
        engine::Log::Error(std::string("此类无法转换成xml ") + SerializableName<T>::value + "," + error);
        return false;
    }

    // The object in the XML file at path, or null.
    template <Serializable T>
    static std::unique_ptr<T> XmlDeserialize(const std::string& path) {
        std::string error;
        std::unique_ptr<T> obj = ReadXmlFile<T>(path, &error);
        if (obj == nullptr) engine::Log::Error("此xml无法转成二进制: " + path + "," + error);
        return obj;
    }
    // The same for the class named `type` ("AssetBundleConfig" or "BuffData"): a
    // std::shared_ptr of that class in the std::any, or an empty std::any.
    static std::any XmlDeserialize(const std::string& path, std::string_view type);

    // The object in the XML text asset at resource path `path`, or null.
    template <Serializable T>
    static std::unique_ptr<T> XmlDeserializeRun(const std::string& path) {
        return FromTextAsset<T>(path, [](std::span<const uint8_t> bytes) {
            return T::FromXml(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        });
    }

    // Writes obj's binary form to the file at path (created or overwritten).
    template <Serializable T>
    static bool BinarySerilize(const std::string& path, const T& obj) {
        formats::Result<std::vector<uint8_t>> bytes = obj.ToNrbf();
        std::string error = bytes.ok() ? WriteFile(path, std::string(bytes->begin(), bytes->end()))
                                       : bytes.status().message();
        if (error.empty()) return true;
        engine::Log::Error(std::string("此类无法转换成二进制 ") + SerializableName<T>::value + "," + error);
        return false;
    }

    // The object in the binary text asset at resource path `path`, or null.
    template <Serializable T>
    static std::unique_ptr<T> BinaryDeserilize(const std::string& path) {
        return FromTextAsset<T>(path, [](std::span<const uint8_t> bytes) { return T::FromNrbf(bytes); });
    }

private:
    // "" on success, else what went wrong.
    static std::string WriteFile(const std::string& path, const std::string& bytes);
    static std::string ReadFile(const std::string& path, std::string* bytes);

    template <Serializable T>
    static std::unique_ptr<T> ReadXmlFile(const std::string& path, std::string* error) {
        std::string text;
        *error = ReadFile(path, &text);
        if (!error->empty()) return nullptr;
        formats::Result<T> obj = T::FromXml(text);
        if (!obj.ok()) {
            *error = obj.status().message();
            return nullptr;
        }
        return std::make_unique<T>(std::move(obj).value());
    }

    // Loads the text asset, decodes it and releases it, destroying its cache entry (also when
    // decoding failed, so that a damaged table holds nothing).
    template <Serializable T, class Decode>
    static std::unique_ptr<T> FromTextAsset(const std::string& path, Decode decode) {
        ResourceManager& resources = ResourceManager::Instance();
        engine::TextAsset* text = resources.LoadResource<engine::TextAsset>(path);
        if (text == nullptr) {
            engine::Log::Error("cant load TextAsset: " + path);
            return nullptr;
        }
        formats::Result<T> obj = decode(text->bytes());
        resources.ReleaseResouce(path, true);
        if (!obj.ok()) {
            engine::Log::Error("load TextAsset exception: " + path + "," + obj.status().message());
            return nullptr;
        }
        return std::make_unique<T>(std::move(obj).value());
    }
};

}  // namespace keel::shell
