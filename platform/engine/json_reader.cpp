// ReadJson: an event-driven parse that builds the document with an explicit stack of open
// containers, so neither parsing nor the depth check recurse.
#include "platform/engine/json_reader.h"

#include <vector>

namespace keel::engine {
namespace {

using nlohmann::json;

class DocumentBuilder {
public:
    DocumentBuilder(json& root, int maxDepth) : m_root(root), m_maxDepth(maxDepth) {}

    bool null() { return Put(nullptr); }
    bool boolean(bool v) { return Put(v); }
    bool number_integer(json::number_integer_t v) { return Put(v); }
    bool number_unsigned(json::number_unsigned_t v) { return Put(v); }
    bool number_float(json::number_float_t v, const json::string_t&) { return Put(v); }
    bool string(json::string_t& v) { return Put(std::move(v)); }
    bool binary(json::binary_t& v) { return Put(json::binary(std::move(v))); }
    bool start_object(std::size_t) { return Open(json::object()); }
    bool start_array(std::size_t) { return Open(json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(json::string_t& k) {
        m_slot = &(*m_open.back())[k];
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." without its
        // library prefix and the words "parse error at".
        std::string text = e.what();
        if (size_t at = text.find("line "); at != std::string::npos) text.erase(0, at);
        m_error = text;
        return false;
    }

    bool tooDeep() const { return m_tooDeep; }
    const std::string& error() const { return m_error; }

private:
    template <class V>
    json* Place(V&& v) {
        if (m_open.empty()) {
            m_root = json(std::forward<V>(v));
            return &m_root;
        }
        json& parent = *m_open.back();
        if (parent.is_array()) {
            parent.push_back(json(std::forward<V>(v)));
            return &parent.back();
        }
        *m_slot = json(std::forward<V>(v));
        return m_slot;
    }
    template <class V>
    bool Put(V&& v) {
        Place(std::forward<V>(v));
        return true;
    }
    bool Open(json container) {
        if (static_cast<int>(m_open.size()) >= m_maxDepth) {
            m_tooDeep = true;
            return false;
        }
        m_open.push_back(Place(std::move(container)));
        return true;
    }
    bool Close() {
        m_open.pop_back();
        return true;
    }

    json& m_root;
    int m_maxDepth;
    std::vector<json*> m_open;  // containers being filled, outermost first
    json* m_slot = nullptr;     // the member named by the last key
    bool m_tooDeep = false;
    std::string m_error;
};

}  // namespace

std::optional<json> ReadJson(std::string_view text, std::string* error, int maxDepth) {
    json root;
    DocumentBuilder builder(root, maxDepth);
    if (json::sax_parse(text.begin(), text.end(), &builder)) return root;
    if (error)
        *error = builder.tooDeep()
                     ? "nested deeper than " + std::to_string(maxDepth) + " levels"
                     : builder.error();
    return std::nullopt;
}

}  // namespace keel::engine
