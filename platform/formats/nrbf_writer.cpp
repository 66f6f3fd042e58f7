// NRBF writer: emits a Graph the way the .NET serializer lays a stream out. The root comes
// first; objects referenced from it follow in breadth-first order; strings are written where
// first used and referenced afterwards; objects marked inlined are written in place. Ids are
// given out again the way the .NET serializer numbers them, so a graph of the same objects
// gives the same bytes.
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "platform/formats/nrbf.h"
#include "platform/formats/nrbf_internal.h"

namespace keel::formats::nrbf {
namespace {

class Emitter {
public:
    explicit Emitter(const Graph& graph) : m_Graph(graph) {}

    std::vector<uint8_t> Run() {
        if (m_Graph.Find(m_Graph.rootId) == nullptr) throw FormatError("root object " + std::to_string(m_Graph.rootId) + " is missing");
        m_Out.U8(static_cast<uint8_t>(RecordType::SerializedStreamHeader));
        m_Out.I32(Encounter(*m_Graph.Find(m_Graph.rootId)));
        m_Out.I32(m_Graph.headerId);
        m_Out.I32(1);
        m_Out.I32(0);
        m_Queue.push_back(m_Graph.rootId);
        while (!m_Queue.empty()) {
            int32_t id = m_Queue.front();
            m_Queue.pop_front();
            if (m_Written.count(id) == 0) WriteObject(*m_Graph.Find(id));
        }
        m_Out.U8(static_cast<uint8_t>(RecordType::MessageEnd));
        return std::move(m_Out.Bytes());
    }

private:
    // The serializer's numbering: every reference it meets takes the next count, whether the
    // object is new or not, unless it is the same object it met just before; a new object is
    // given that count (negated for value types, which are never remembered).
    int32_t Encounter(const Object& o) {
        auto it = m_Ids.find(o.id);
        if (it != m_Ids.end() && &o == m_Previous) return it->second;
        int32_t count = ++m_Counter;
        if (it != m_Ids.end()) {
            m_Previous = &o;
            return it->second;
        }
        bool valueType = o.kind == ObjectKind::Class && o.inlined;
        int32_t id = valueType ? -count : count;
        m_Ids.emplace(o.id, id);
        if (!valueType) m_Previous = &o;
        return id;
    }

    int32_t IdOf(const Object& o) const { return m_Ids.at(o.id); }

    int32_t LibraryIdFor(int32_t id) const {
        auto it = m_Libraries.find(id);
        if (it == m_Libraries.end()) throw FormatError("library " + std::to_string(id) + " is not in the graph");
        return it->second;
    }

    void Library(int32_t id) {
        if (m_Libraries.count(id) != 0) return;
        auto it = m_Graph.libraries.find(id);
        if (it == m_Graph.libraries.end()) throw FormatError("library " + std::to_string(id) + " is not in the graph");
        int32_t newId = ++m_Counter;
        m_Previous = nullptr;  // the serializer met the library's name, a new object
        m_Out.U8(static_cast<uint8_t>(RecordType::BinaryLibrary));
        m_Out.I32(newId);
        m_Out.String(it->second);
        m_Libraries.emplace(id, newId);
    }

    void TypeLibraries(const TypeInfo& t) {
        if (t.binaryType == BinaryType::Class) Library(t.libraryId);
    }

    void AdditionalInfo(const TypeInfo& t) {
        switch (t.binaryType) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray: m_Out.U8(static_cast<uint8_t>(t.primitive)); break;
            case BinaryType::SystemClass: m_Out.String(t.className); break;
            case BinaryType::Class:
                m_Out.String(t.className);
                m_Out.I32(LibraryIdFor(t.libraryId));
                break;
            default: break;
        }
    }

    void Primitive(PrimitiveType p, const Value& v) {
        if (v.kind != Value::Kind::Primitive || v.primitive != p) {
            throw FormatError(std::string("a value of declared type ") + PrimitiveTypeName(p) + " holds something else");
        }
        switch (p) {
            case PrimitiveType::Boolean:
            case PrimitiveType::Byte:
            case PrimitiveType::SByte: m_Out.Uint(v.bits, 1); break;
            case PrimitiveType::Char: m_Out.Utf8Char(static_cast<uint32_t>(v.bits)); break;
            case PrimitiveType::Decimal:
                if (v.bits >= m_Graph.decimals.size()) throw FormatError("decimal value without its text");
                m_Out.String(m_Graph.decimals[v.bits]);
                break;
            default:
                if (!IsValuePrimitive(p)) throw FormatError("invalid primitive type " + std::to_string(static_cast<int>(p)));
                m_Out.Uint(v.bits, PrimitiveMinSize(p));
        }
    }

    void ValueRecord(const Value& v) {
        if (v.kind == Value::Kind::Null) {
            m_Out.U8(static_cast<uint8_t>(RecordType::ObjectNull));
            return;
        }
        if (v.kind == Value::Kind::Primitive) {
            m_Out.U8(static_cast<uint8_t>(RecordType::MemberPrimitiveTyped));
            m_Out.U8(static_cast<uint8_t>(v.primitive));
            Primitive(v.primitive, v);
            return;
        }
        const Object* target = m_Graph.Find(v.object);
        if (target == nullptr) throw FormatError("reference to missing object " + std::to_string(v.object));
        int32_t id = Encounter(*target);
        if (m_Written.count(v.object) == 0 && (target->kind == ObjectKind::String || target->inlined)) {
            WriteObject(*target);
            return;
        }
        m_Out.U8(static_cast<uint8_t>(RecordType::MemberReference));
        m_Out.I32(id);
        if (m_Written.count(v.object) == 0) m_Queue.push_back(v.object);
    }

    void Elements(const Object& o) {
        bool primitive = o.element.binaryType == BinaryType::Primitive;
        size_t i = 0;
        while (i < o.values.size()) {
            if (primitive) {
                Primitive(o.element.primitive, o.values[i++]);
                continue;
            }
            size_t run = 0;
            while (i + run < o.values.size() && o.values[i + run].IsNull()) ++run;
            if (run == 0) {
                ValueRecord(o.values[i++]);
            } else if (run == 1) {
                m_Out.U8(static_cast<uint8_t>(RecordType::ObjectNull));
            } else if (run < 256) {
                m_Out.U8(static_cast<uint8_t>(RecordType::ObjectNullMultiple256));
                m_Out.U8(static_cast<uint8_t>(run));
            } else {
                m_Out.U8(static_cast<uint8_t>(RecordType::ObjectNullMultiple));
                m_Out.I32(static_cast<int32_t>(run));
            }
            i += run;
        }
    }

    void WriteObject(const Object& o) {
        m_Written.insert(o.id);
        switch (o.kind) {
            case ObjectKind::String:
                m_Out.U8(static_cast<uint8_t>(RecordType::BinaryObjectString));
                m_Out.I32(IdOf(o));
                m_Out.String(o.text);
                return;
            case ObjectKind::Class:
                WriteClass(o);
                return;
            case ObjectKind::Array:
                WriteArray(o);
                return;
        }
    }

    void WriteClass(const Object& o) {
        if (o.classIndex < 0 || static_cast<size_t>(o.classIndex) >= m_Graph.classes.size()) {
            throw FormatError("object " + std::to_string(o.id) + " has no class");
        }
        const ClassInfo& c = m_Graph.ClassOf(o);
        if (o.values.size() != c.members.size()) {
            throw FormatError("object " + std::to_string(o.id) + " of class " + c.name + " has " + std::to_string(o.values.size()) +
                              " values for " + std::to_string(c.members.size()) + " members");
        }
        auto meta = m_Metadata.find(o.classIndex);
        if (meta != m_Metadata.end()) {
            m_Out.U8(static_cast<uint8_t>(RecordType::ClassWithId));
            m_Out.I32(IdOf(o));
            m_Out.I32(meta->second);
        } else {
            if (!c.system) Library(c.libraryId);
            for (const auto& m : c.members) TypeLibraries(m.type);
            RecordType type = c.system ? (c.typed ? RecordType::SystemClassWithMembersAndTypes : RecordType::SystemClassWithMembers)
                                       : (c.typed ? RecordType::ClassWithMembersAndTypes : RecordType::ClassWithMembers);
            m_Out.U8(static_cast<uint8_t>(type));
            m_Out.I32(IdOf(o));
            m_Out.String(c.name);
            m_Out.I32(static_cast<int32_t>(c.members.size()));
            for (const auto& m : c.members) m_Out.String(m.name);
            if (c.typed) {
                for (const auto& m : c.members) m_Out.U8(static_cast<uint8_t>(m.type.binaryType));
                for (const auto& m : c.members) AdditionalInfo(m.type);
            }
            if (!c.system) m_Out.I32(LibraryIdFor(c.libraryId));
            m_Metadata.emplace(o.classIndex, IdOf(o));
        }
        for (size_t i = 0; i < c.members.size(); ++i) {
            if (c.typed && c.members[i].type.binaryType == BinaryType::Primitive) {
                Primitive(c.members[i].type.primitive, o.values[i]);
            } else {
                ValueRecord(o.values[i]);
            }
        }
    }

    void WriteArray(const Object& o) {
        uint64_t total = 1;
        for (int32_t n : o.lengths) total *= static_cast<uint64_t>(n < 0 ? 0 : n);
        if (o.lengths.empty() || total != o.values.size()) {
            throw FormatError("array " + std::to_string(o.id) + " holds " + std::to_string(o.values.size()) + " values for its lengths");
        }
        switch (o.arrayRecord) {
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString:
                m_Out.U8(static_cast<uint8_t>(o.arrayRecord));
                m_Out.I32(IdOf(o));
                m_Out.I32(o.lengths[0]);
                if (o.arrayRecord == RecordType::ArraySinglePrimitive) m_Out.U8(static_cast<uint8_t>(o.element.primitive));
                break;
            case RecordType::BinaryArray:
                TypeLibraries(o.element);
                m_Out.U8(static_cast<uint8_t>(RecordType::BinaryArray));
                m_Out.I32(IdOf(o));
                m_Out.U8(static_cast<uint8_t>(o.arrayType));
                m_Out.I32(static_cast<int32_t>(o.lengths.size()));
                for (int32_t n : o.lengths) m_Out.I32(n);
                for (int32_t n : o.lowerBounds) m_Out.I32(n);
                m_Out.U8(static_cast<uint8_t>(o.element.binaryType));
                AdditionalInfo(o.element);
                break;
            default:
                throw FormatError("array " + std::to_string(o.id) + " has no array record type");
        }
        Elements(o);
    }

    const Graph& m_Graph;
    ByteWriter m_Out;
    std::deque<int32_t> m_Queue;
    std::unordered_set<int32_t> m_Written;
    std::unordered_map<int32_t, int32_t> m_Ids;        // graph object id -> id in the stream
    std::unordered_map<int32_t, int32_t> m_Libraries;  // graph library id -> id in the stream
    int32_t m_Counter = 0;
    const Object* m_Previous = nullptr;
    std::unordered_map<int32_t, int32_t> m_Metadata;  // class index -> stream id of the object that defined it
};

}  // namespace

Result<std::vector<uint8_t>> Write(const Graph& graph) {
    try {
        return Emitter(graph).Run();
    } catch (const FormatError& e) {
        return Status::Invalid(std::string("NRBF: ") + e.what());
    }
}

}  // namespace keel::formats::nrbf
