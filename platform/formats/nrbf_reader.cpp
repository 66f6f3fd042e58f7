// NRBF reader: parses the records of one stream into a FlatGraph; for a Graph it then checks
// that every reference resolves and that no object reaches itself, and copies the records out.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/formats/nrbf.h"
#include "platform/formats/nrbf_internal.h"

namespace keel::formats::nrbf {
namespace {

// Inline records nest this deep at most (value types inside value types); .NET streams nest
// two or three levels.
constexpr int MAX_DEPTH = 64;
// Ranks outside 1 to 32 are rejected in ReadArray before its loops over the dimensions run; 32 is
// also the most dimensions a .NET array can have.
constexpr int MAX_RANK = 32;
// Spare capacity allowed beyond what the stream's bytes pay for: a list made with a capacity, or
// emptied after growing, carries that many null slots written as one short run.
constexpr uint64_t SPARE_ELEMENTS = uint64_t{1} << 20;

// Tells whether an array record carries a second list of `rank` Int32 values after its lengths.
// ReadArray uses it to append them to the dims table and ToGraph to take them out again, so both
// must go by the same test.
bool HasLowerBounds(BinaryArrayType t) {
    return t == BinaryArrayType::SingleOffset || t == BinaryArrayType::JaggedOffset || t == BinaryArrayType::RectangularOffset;
}

// Reads records strictly in stream order by recursive descent and appends to the flat tables of
// m_Graph: objects, values, classes, arrays, dims. Tables refer to each other by index, because
// the vectors move as they grow. Errors leave as FormatError, which Guarded turns into a Status. A
// Parser serves one stream, since Parse moves the graph out.
class Parser {
public:
    explicit Parser(std::span<const uint8_t> bytes)
        : m_In(bytes),
          m_Bytes(bytes),
          // Each element costs the stream at least one byte, except nulls folded into a run;
          // growing lists carry spare capacity of at most about their size, and lists given a
          // capacity up to SPARE_ELEMENTS, so this bounds the arrays of .NET streams while keeping
          // memory to the input's size plus a fixed amount.
          m_ElementBudget(4 * bytes.size() + SPARE_ELEMENTS) {}

    // The header record: FormatError unless it opens the stream with version 1.0.
    void ReadHeader() {
        size_t at = m_In.Offset();
        if (m_In.U8() != static_cast<uint8_t>(RecordType::SerializedStreamHeader)) {
            throw FormatError("stream does not start with a header record (offset " + std::to_string(at) + ")");
        }
        m_Graph.rootId = m_In.I32();
        m_Graph.headerId = m_In.I32();
        m_Graph.majorVersion = m_In.I32();
        m_Graph.minorVersion = m_In.I32();
        if (m_Graph.majorVersion != 1 || m_Graph.minorVersion != 0) {
            throw FormatError("unsupported format version " + std::to_string(m_Graph.majorVersion) + "." +
                              std::to_string(m_Graph.minorVersion));
        }
    }

    // Reads the header, then top-level records until MessageEnd, then runs the checks that need
    // the whole stream. Bytes after MessageEnd are not looked at.
    FlatGraph Parse() {
        m_Graph.bytes = m_Bytes;
        ReadHeader();
        size_t at = m_In.Offset();
        // Objects take a few dozen bytes each in typical streams, values a few: room for that many
        // up front saves moving them each time the vectors grow (pages not written to stay unused).
        m_Graph.objects.reserve(m_In.Remaining() / 16);
        m_Graph.values.reserve(m_In.Remaining() / 8);
        // Each object takes at least five bytes, so ids numbered from 1 stay below this.
        m_Graph.ids.DenseBelow(m_In.Remaining() / 4 + 1);
        for (;;) {
            at = m_In.Offset();
            auto type = static_cast<RecordType>(m_In.U8());
            if (type == RecordType::MessageEnd) break;
            if (type == RecordType::BinaryLibrary) {
                ReadLibrary();
            } else if (IsObjectRecord(type)) {
                ReadObject(type, at, 0);
            } else {
                throw UnexpectedRecord(type, at, "at top level");
            }
        }
        Validate();
        // The move has to be spelled out: returning a member by name would copy all the tables.
        return std::move(m_Graph);
    }

private:
    // The records that define an object with an id, accepted both at top level and as a value.
    // ReadObject treats whatever it has no case for as a class record, so a type added here needs
    // its own case there unless it is one.
    static bool IsObjectRecord(RecordType t) {
        switch (t) {
            case RecordType::ClassWithId:
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes:
            case RecordType::BinaryObjectString:
            case RecordType::BinaryArray:
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString:
                return true;
            default:
                return false;
        }
    }

    // Returns the error instead of throwing it, so that the `throw` stands at the call site and
    // the end of control flow is visible there.
    static FormatError UnexpectedRecord(RecordType t, size_t at, const char* where) {
        return FormatError("unexpected record type " + std::to_string(static_cast<int>(t)) + " (" +
                           RecordTypeName(t) + ") " + where + " at offset " + std::to_string(at));
    }

    // Called after the record type byte has been consumed, from the top level and from
    // ReadValueRecord. A second declaration of an id is an error even if the name is the same.
    void ReadLibrary() {
        int32_t id = m_In.I32();
        std::string name = m_In.String();
        if (!m_Graph.libraries.emplace(id, std::move(name)).second) {
            throw FormatError("library id " + std::to_string(id) + " declared twice");
        }
    }

    // Counts of things that take at least `minBytes` each must fit in what is left.
    int32_t ReadCount(const char* what, size_t minBytes) {
        size_t at = m_In.Offset();
        int32_t n = m_In.I32();
        if (n < 0) throw FormatError(std::string("negative ") + what + " " + std::to_string(n) + " at offset " + std::to_string(at));
        // Widened to 64 bits before multiplying, so a large count cannot wrap around and pass.
        // With minBytes 1, a count of 1000 with 200 bytes left fails here, before anything is
        // allocated for it. A minBytes of 0 switches this test off, as ReadArray does for its
        // lengths.
        if (static_cast<uint64_t>(n) * minBytes > m_In.Remaining()) {
            throw FormatError(std::string(what) + " " + std::to_string(n) + " at offset " + std::to_string(at) +
                              " exceeds the " + std::to_string(m_In.Remaining()) + " bytes left");
        }
        return n;
    }

    PrimitiveType ReadPrimitiveType() {
        size_t at = m_In.Offset();
        auto p = static_cast<PrimitiveType>(m_In.U8());
        if (!IsValuePrimitive(p)) {
            throw FormatError("invalid primitive type " + std::to_string(static_cast<int>(p)) + " at offset " + std::to_string(at));
        }
        return p;
    }

    // What follows a type byte depends on the type: a primitive code, a class name, a class name
    // with library id, or nothing at all. The library id is not looked up here, since the library
    // may be declared later in the stream; Validate checks it at the end.
    TypeInfo ReadAdditionalInfo(BinaryType bt) {
        TypeInfo t;
        t.binaryType = bt;
        switch (bt) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                t.primitive = ReadPrimitiveType();
                break;
            case BinaryType::SystemClass:
                t.className = m_In.String();
                break;
            case BinaryType::Class:
                t.className = m_In.String();
                t.libraryId = m_In.I32();
                break;
            default:
                break;
        }
        return t;
    }

    BinaryType ReadBinaryType() {
        size_t at = m_In.Offset();
        uint8_t b = m_In.U8();
        if (b > static_cast<uint8_t>(BinaryType::PrimitiveArray)) {
            throw FormatError("invalid member type " + std::to_string(b) + " at offset " + std::to_string(at));
        }
        return static_cast<BinaryType>(b);
    }

    // Stores a value in the 64 bits of `bits`: signed integers sign-extended, unsigned ones
    // zero-extended, floating point as its raw bit pattern. A decimal is text in the stream, so
    // `bits` holds an index into the decimals table instead.
    Value ReadPrimitive(PrimitiveType p) {
        Value v;
        v.kind = Value::Kind::Primitive;
        v.primitive = p;
        switch (p) {
            // Nonzero bytes all become 1, so two true values compare equal by their bits.
            case PrimitiveType::Boolean: v.bits = m_In.U8() != 0 ? 1 : 0; break;
            case PrimitiveType::Byte: v.bits = m_In.U8(); break;
            // The step through int8_t brings in the sign: byte 0xFE becomes -2 and is stored as
            // 0xFFFFFFFFFFFFFFFE, where widening the byte directly would store 254. Int16 and
            // Int32 work the same way.
            case PrimitiveType::SByte: v.bits = static_cast<uint64_t>(int64_t{static_cast<int8_t>(m_In.U8())}); break;
            case PrimitiveType::Int16: v.bits = static_cast<uint64_t>(int64_t{static_cast<int16_t>(m_In.Uint(2))}); break;
            case PrimitiveType::UInt16: v.bits = m_In.Uint(2); break;
            case PrimitiveType::Int32: v.bits = static_cast<uint64_t>(int64_t{static_cast<int32_t>(m_In.Uint(4))}); break;
            case PrimitiveType::UInt32:
            // The 32 bits of a Single stay as they are in the low half; they are not converted to
            // a double.
            case PrimitiveType::Single: v.bits = m_In.Uint(4); break;
            case PrimitiveType::Int64:
            case PrimitiveType::UInt64:
            case PrimitiveType::Double:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime: v.bits = m_In.Uint(8); break;
            case PrimitiveType::Char: v.bits = m_In.Utf8Char(); break;
            case PrimitiveType::Decimal:
                // Taken before the push, so it is the index the new entry is about to get.
                v.bits = m_Graph.decimals.size();
                m_Graph.decimals.push_back(m_In.String());
                break;
            default:
                throw FormatError("invalid primitive type " + std::to_string(static_cast<int>(p)));
        }
        return v;
    }

    // One value record (member or element). Returns the run length for null runs (0 otherwise).
    Value ReadValueRecord(int depth, bool allowRuns, int32_t& run) {
        // Callers read 0 as "one value was returned", so paths that return anything but a run of
        // nulls must leave it at 0.
        run = 0;
        // Library records and empty runs yield no value, so the loop goes on to the record behind
        // them. The `continue` statements inside the switch act on this loop.
        for (;;) {
            size_t at = m_In.Offset();
            auto type = static_cast<RecordType>(m_In.U8());
            switch (type) {
                case RecordType::BinaryLibrary:
                    ReadLibrary();
                    continue;
                case RecordType::ObjectNull:
                    return Value::Null();
                case RecordType::ObjectNullMultiple256:
                case RecordType::ObjectNullMultiple: {
                    // ReadClass fills one member per call and ignores the run length, so a run
                    // among members would shift the values after it.
                    if (!allowRuns) throw UnexpectedRecord(type, at, "outside an array");
                    // The short form counts in one byte, 0 to 255; the long form is a signed
                    // Int32, which is why a negative count has to be ruled out below.
                    run = type == RecordType::ObjectNullMultiple256 ? m_In.U8() : m_In.I32();
                    if (run < 0) throw FormatError("negative null count " + std::to_string(run) + " at offset " + std::to_string(at));
                    // A run of no nulls stands for no element: the next record holds the value.
                    if (run == 0) continue;
                    return Value::Null();
                }
                case RecordType::MemberReference:
                    // The id is stored unresolved, because it may name an object that comes later
                    // in the stream. CheckAcyclic looks it up once all objects are known.
                    return Value::Ref(m_In.I32());
                case RecordType::MemberPrimitiveTyped:
                    return ReadPrimitive(ReadPrimitiveType());
                default:
                    if (!IsObjectRecord(type)) throw UnexpectedRecord(type, at, "as a value");
                    // Bounds the recursion from ReadValueRecord through ReadObject to ReadClass or
                    // ReadArray and back. Top-level objects have depth 0, so inline objects reach
                    // depth 64 at most. The test comes before the call, so the stack does not grow
                    // past the limit.
                    if (depth >= MAX_DEPTH) {
                        throw FormatError("records nest deeper than " + std::to_string(MAX_DEPTH) + " at offset " + std::to_string(at));
                    }
                    // ReadObject hands back a position, not a reference, since objects read inside
                    // it can move the vector. The parent then stores an ordinary reference by id,
                    // so inline and referenced objects look alike to later code; `inlined` keeps
                    // the difference.
                    size_t pos = ReadObject(type, at, depth + 1);
                    m_Graph.objects[pos].inlined = true;
                    return Value::Ref(m_Graph.objects[pos].id);
            }
        }
    }

    // Registers the id and appends the object. Callers do this before reading the object's values,
    // so a container stands ahead of the objects nested in it.
    size_t Add(const FlatObject& o, size_t at) {
        const size_t pos = m_Graph.objects.size();
        if (!m_Graph.ids.Add(o.id, pos)) {
            throw FormatError("object id " + std::to_string(o.id) + " used twice (offset " + std::to_string(at) + ")");
        }
        m_Graph.objects.push_back(o);
        return pos;
    }

    // Room for an object's count values, filled in as they are read (values of objects nested
    // inline go after them).
    size_t AddValues(size_t pos, size_t count) {
        // If values holds 10 entries and count is 3, the block is 10 to 12 and a nested object's
        // block starts at 13 or later. That keeps the values of one object contiguous, whatever is
        // read in between.
        const size_t first = m_Graph.values.size();
        m_Graph.values.resize(first + count);
        m_Graph.objects[pos].first = first;
        // The narrowing loses nothing: ReadArray rejects totals above UINT32_MAX, and a class's
        // member count comes from a non-negative Int32.
        m_Graph.objects[pos].count = static_cast<uint32_t>(count);
        return first;
    }

    // Returns the object's position in the graph.
    size_t ReadObject(RecordType type, size_t at, int depth) {
        switch (type) {
            case RecordType::BinaryObjectString: {
                FlatObject o;
                o.kind = ObjectKind::String;
                o.id = m_In.I32();
                std::string_view text = m_In.StringView();
                // For strings, `first` and `count` are a byte offset and length in the input, not
                // a block in values. The text is not copied, so using it later needs the input
                // bytes.
                o.first = static_cast<size_t>(reinterpret_cast<const uint8_t*>(text.data()) - m_Bytes.data());
                o.count = static_cast<uint32_t>(text.size());
                return Add(o, at);
            }
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString:
            case RecordType::BinaryArray:
                return ReadArray(type, at, depth);
            // Both callers have already filtered with IsObjectRecord, so just the class records
            // are left.
            default:
                return ReadClass(type, at, depth);
        }
    }

    // Reads a class instance. A ClassWithId record takes its layout from an earlier record; the
    // other forms define a new ClassInfo first. Either way the member values follow in the order
    // of the member names.
    size_t ReadClass(RecordType type, size_t at, int depth) {
        FlatObject o;
        o.kind = ObjectKind::Class;
        o.id = m_In.I32();
        if (type == RecordType::ClassWithId) {
            // The id of an earlier object whose own record defined the class. ClassWithId records
            // add nothing to m_Metadata, so they cannot be named here themselves.
            int32_t metadataId = m_In.I32();
            // Objects of one class tend to follow each other: the last answer saves the lookup.
            if (metadataId != m_LastMetadata.first || m_LastMetadata.second < 0) {
                auto it = m_Metadata.find(metadataId);
                if (it == m_Metadata.end()) {
                    throw FormatError("class record at offset " + std::to_string(at) + " reuses unknown metadata id " +
                                      std::to_string(metadataId));
                }
                m_LastMetadata = *it;
            }
            o.index = m_LastMetadata.second;
        } else {
            ClassInfo c;
            c.system = type == RecordType::SystemClassWithMembers || type == RecordType::SystemClassWithMembersAndTypes;
            c.typed = type == RecordType::SystemClassWithMembersAndTypes || type == RecordType::ClassWithMembersAndTypes;
            c.name = m_In.String();
            // A member name takes at least its length byte, hence a minimum of 1.
            int32_t count = ReadCount("member count", 1);
            // Grown name by name, so memory follows the bytes actually read.
            for (int32_t i = 0; i < count; ++i) c.members.push_back({m_In.String(), {}});
            if (c.typed) {
                // Type bytes for all members come first, then the extra information for all
                // members, so this takes two passes. For an Int32 member followed by a class
                // member the order is: two type bytes, the primitive code, then the class name and
                // library id. A single merged loop would misread it.
                for (auto& m : c.members) m.type.binaryType = ReadBinaryType();
                for (auto& m : c.members) m.type = ReadAdditionalInfo(m.type.binaryType);
            }
            // The class's own library must be declared before this record, unlike the libraries of
            // member types, which Validate checks at the end.
            if (!c.system) {
                c.libraryId = m_In.I32();
                if (m_Graph.libraries.count(c.libraryId) == 0) {
                    throw FormatError("class " + c.name + " at offset " + std::to_string(at) + " names undeclared library " +
                                      std::to_string(c.libraryId));
                }
            }
            o.index = static_cast<int32_t>(m_Graph.classes.size());
            m_Graph.classes.push_back(std::move(c));
            // Registered before any member value is read, so that an object nested inside this one
            // can already reuse the class. The first node of a linked list may hold the next node
            // inline as a ClassWithId record naming this id.
            if (!m_Metadata.emplace(o.id, o.index).second) {
                throw FormatError("metadata id " + std::to_string(o.id) + " defined twice (offset " + std::to_string(at) + ")");
            }
        }
        auto ci = static_cast<size_t>(o.index);
        size_t pos = Add(o, at);
        // By index: reading values may append classes, values and objects and move the vectors.
        size_t count = m_Graph.classes[ci].members.size();
        size_t first = AddValues(pos, count);
        for (size_t i = 0; i < count; ++i) {
            const ClassInfo& c = m_Graph.classes[ci];
            Value v;
            // Members declared as primitive are bare values with no record type byte. The rest,
            // and every member of a class without type information, arrive as full records.
            if (c.typed && c.members[i].type.binaryType == BinaryType::Primitive) {
                v = ReadPrimitive(c.members[i].type.primitive);
            } else {
                int32_t run = 0;
                v = ReadValueRecord(depth, false, run);
            }
            m_Graph.values[first + i] = v;
        }
        return pos;
    }

    // Reads the shape and element type, tests the element count against the input and the budget,
    // and only then makes room and fills it. The order matters, since AddValues allocates for the
    // full count at once.
    size_t ReadArray(RecordType type, size_t at, int depth) {
        FlatObject o;
        o.kind = ObjectKind::Array;
        o.id = m_In.I32();
        FlatArray a;
        a.record = type;
        // All arrays share one dims table; an array finds its part by this start and its rank.
        // Nested arrays are read only after this one's entries are complete, so the part stays
        // contiguous.
        a.dims = m_Graph.dims.size();
        uint64_t total = 0;
        if (type == RecordType::BinaryArray) {
            size_t typeAt = m_In.Offset();
            uint8_t arrayType = m_In.U8();
            if (arrayType > static_cast<uint8_t>(BinaryArrayType::RectangularOffset)) {
                throw FormatError("invalid array type " + std::to_string(arrayType) + " at offset " + std::to_string(typeAt));
            }
            a.type = static_cast<BinaryArrayType>(arrayType);
            size_t rankAt = m_In.Offset();
            int32_t rank = m_In.I32();
            if (rank < 1 || rank > MAX_RANK) {
                throw FormatError("invalid array rank " + std::to_string(rank) + " at offset " + std::to_string(rankAt));
            }
            a.rank = static_cast<uint32_t>(rank);
            total = 1;
            for (int32_t i = 0; i < rank; ++i) {
                // A length is not measured against the bytes left, because a few bytes can stand
                // for a long run of nulls. The tests below deal with the total.
                int32_t n = ReadCount("array length", 0);
                m_Graph.dims.push_back(n);
                total = std::min<uint64_t>(total * static_cast<uint64_t>(n), uint64_t{1} << 40);
            }
            if (HasLowerBounds(a.type)) {
                for (int32_t i = 0; i < rank; ++i) m_Graph.dims.push_back(m_In.I32());
            }
            a.element = ReadAdditionalInfo(ReadBinaryType());
        } else {
            // These records carry one length and set neither `type` nor `rank`, which keep their
            // defaults. ToGraph copies `rank` lengths, so the default rank has to agree with the
            // single entry pushed here.
            int32_t n = ReadCount("array length", 0);
            m_Graph.dims.push_back(n);
            total = static_cast<uint64_t>(n);
            if (type == RecordType::ArraySinglePrimitive) {
                a.element.binaryType = BinaryType::Primitive;
                a.element.primitive = ReadPrimitiveType();
            } else {
                a.element.binaryType = type == RecordType::ArraySingleString ? BinaryType::String : BinaryType::Object;
            }
        }
        bool primitive = a.element.binaryType == BinaryType::Primitive;
        // Primitive elements cannot be folded into runs, so the bytes for them must be present:
        // 1000 Int32 values at four bytes each need 4000 bytes left.
        if (primitive && total * PrimitiveMinSize(a.element.primitive) > m_In.Remaining()) {
            throw FormatError("array of " + std::to_string(total) + " values at offset " + std::to_string(at) +
                              " exceeds the " + std::to_string(m_In.Remaining()) + " bytes left");
        }
        // The budget is shared by all arrays of the stream. A stream of 1000 bytes starts with 4 *
        // 1000 + 1048576 = 1052576 elements; an array of 1000000 leaves 52576 for the rest.
        // Testing before subtracting keeps the unsigned budget from wrapping. The UINT32_MAX limit
        // comes from the 32-bit count in FlatObject.
        if (total > m_ElementBudget || total > UINT32_MAX) {
            throw FormatError("array of " + std::to_string(total) + " elements at offset " + std::to_string(at) +
                              " is larger than a stream of this size can hold");
        }
        m_ElementBudget -= total;
        // Copied out now, since `a` is moved into the table below and nested arrays may move that
        // table while the elements are read.
        bool classElements = a.element.binaryType == BinaryType::Class;
        PrimitiveType p = a.element.primitive;
        o.index = static_cast<int32_t>(m_Graph.arrays.size());
        m_Graph.arrays.push_back(std::move(a));
        size_t pos = Add(o, at);
        if (classElements) m_ClassArrays.push_back(pos);
        const size_t first = AddValues(pos, static_cast<size_t>(total));
        // Values start as nulls: a run of nulls only moves past them.
        for (size_t n = 0; n < total;) {
            if (primitive) {
                const Value v = ReadPrimitive(p);
                m_Graph.values[first + n++] = v;
                continue;
            }
            size_t runAt = m_In.Offset();
            int32_t run = 0;
            Value v = ReadValueRecord(depth, true, run);
            if (run == 0) {
                m_Graph.values[first + n++] = v;
                continue;
            }
            // n is below total inside the loop, so the subtraction cannot wrap. With 10 elements
            // and 7 filled, a run of 3 ends the array exactly and a run of 4 is an error.
            if (static_cast<uint64_t>(run) > total - n) {
                throw FormatError("run of " + std::to_string(run) + " nulls at offset " + std::to_string(runAt) +
                                  " overruns its array (" + std::to_string(total - n) + " left)");
            }
            n += static_cast<size_t>(run);
        }
        return pos;
    }

    // Holds the checks that must wait for the end of the stream: libraries named by member and
    // element types, and the root object, may all appear after the record that names them.
    // References between objects are not checked here.
    void Validate() {
        for (const auto& c : m_Graph.classes) {
            for (const auto& m : c.members) {
                if (m.type.binaryType == BinaryType::Class && m_Graph.libraries.count(m.type.libraryId) == 0) {
                    throw FormatError("member " + m.name + " of class " + c.name + " names undeclared library " +
                                      std::to_string(m.type.libraryId));
                }
            }
        }
        for (size_t pos : m_ClassArrays) {
            const FlatObject& o = m_Graph.objects[pos];
            const TypeInfo& element = m_Graph.ArrayOf(o).element;
            if (m_Graph.libraries.count(element.libraryId) == 0) {
                throw FormatError("array " + std::to_string(o.id) + " of " + element.className + " names undeclared library " +
                                  std::to_string(element.libraryId));
            }
        }
        if (m_Graph.Find(m_Graph.rootId) == nullptr) {
            throw FormatError("root object " + std::to_string(m_Graph.rootId) + " is missing");
        }
    }

    ByteReader m_In;
    // The same input m_In reads, kept whole so that string positions can be expressed as offsets
    // from its start.
    std::span<const uint8_t> m_Bytes;
    // Array elements the stream may still claim; ReadArray lowers it with each array.
    uint64_t m_ElementBudget;
    FlatGraph m_Graph;
    std::unordered_map<int32_t, int32_t> m_Metadata;  // metadata (object) id -> class index
    std::pair<int32_t, int32_t> m_LastMetadata{0, -1};  // the last entry found; none at first
    std::vector<size_t> m_ClassArrays;  // positions of arrays of a class, whose library is checked at the end
};

// Iterative depth-first search over every object: a reference to no object is dangling, a
// reference back to an object on the current path is a cycle.
void CheckAcyclic(const FlatGraph& graph) {
    const auto& objs = graph.objects;
    enum : uint8_t { NEW, ON_PATH, DONE };
    // ON_PATH marks exactly the objects now on the stack. DONE objects are not entered again, so
    // shared objects are allowed and the work stays proportional to objects plus values.
    std::vector<uint8_t> state(objs.size(), NEW);
    // An explicit stack, because references can form chains as long as the object list, such as a
    // long linked list; MAX_DEPTH limits inline nesting, not these chains.
    std::vector<std::pair<size_t, size_t>> stack;  // object position, next value index
    for (size_t start = 0; start < objs.size(); ++start) {
        if (state[start] != NEW) continue;
        stack.push_back({start, 0});
        state[start] = ON_PATH;
        while (!stack.empty()) {
            // These are references into the top entry. Popping or pushing can invalidate them, so
            // neither is used after such a call.
            auto& [pos, next] = stack.back();
            const std::span<const Value> values = graph.ValuesOf(objs[pos]);
            if (next == values.size()) {
                state[pos] = DONE;
                stack.pop_back();
                continue;
            }
            // Advancing the stored index before descending lets the object resume at its next
            // value when it is on top again.
            const Value& v = values[next++];
            if (v.kind != Value::Kind::Object) continue;
            const FlatObject* target = graph.Find(v.object);
            if (target == nullptr) {
                throw FormatError("object " + std::to_string(objs[pos].id) + " refers to missing object " + std::to_string(v.object));
            }
            auto to = static_cast<size_t>(target - objs.data());
            // With 1 -> 2 -> 3 -> 1, object 1 is still on the path when 3 is scanned, so this
            // throws; an object naming itself is caught the same way. With 1 -> 2, 1 -> 3 and 2 ->
            // 3, object 3 is DONE when 1 reaches it, and the graph passes.
            if (state[to] == ON_PATH) {
                throw FormatError("reference cycle: object " + std::to_string(objs[pos].id) + " leads back to object " +
                                  std::to_string(v.object));
            }
            if (state[to] == NEW) {
                state[to] = ON_PATH;
                stack.push_back({to, 0});
            }
        }
    }
}

// The records as a Graph that owns its data.
Graph ToGraph(FlatGraph&& flat) {
    Graph g;
    g.rootId = flat.rootId;
    g.headerId = flat.headerId;
    g.majorVersion = flat.majorVersion;
    g.minorVersion = flat.minorVersion;
    // Moved whole and in order, so class indexes in objects and decimal indexes in values remain
    // correct.
    g.libraries = std::move(flat.libraries);
    g.classes = std::move(flat.classes);
    g.decimals = std::move(flat.decimals);
    g.IndexIdsBelow(flat.bytes.size() / 4 + 1);
    g.objects.reserve(flat.objects.size());
    for (const FlatObject& f : flat.objects) {
        Object o;
        o.id = f.id;
        o.kind = f.kind;
        o.inlined = f.inlined;
        if (f.kind == ObjectKind::String) {
            // Copies the text out of the input, so the Graph no longer depends on those bytes.
            o.text = std::string(flat.TextOf(f));
        } else {
            const std::span<const Value> values = flat.ValuesOf(f);
            o.values.assign(values.begin(), values.end());
        }
        if (f.kind == ObjectKind::Class) o.classIndex = f.index;
        if (f.kind == ObjectKind::Array) {
            // Not const, because the element type is moved out below; the flat graph is used up by
            // this function.
            FlatArray& a = flat.arrays[static_cast<size_t>(f.index)];
            o.arrayRecord = a.record;
            o.arrayType = a.type;
            // Lengths come first, then any lower bounds. A rank 2 array of 3 by 4 starting at 1
            // and 0 is stored as 3, 4, 1, 0: the first two entries are lengths, the next two lower
            // bounds.
            auto dims = flat.dims.begin() + static_cast<ptrdiff_t>(a.dims);
            o.lengths.assign(dims, dims + a.rank);
            if (HasLowerBounds(a.type)) o.lowerBounds.assign(dims + a.rank, dims + 2 * a.rank);
            o.element = std::move(a.element);
        }
        g.AddObject(std::move(o));
    }
    return g;
}

// The border between the exceptions used while parsing and the Status values callers see. It runs
// `read` and wraps its result; FormatError and bad_alloc become Invalid, while other exceptions
// pass through.
template <class F>
auto Guarded(F&& read) -> Result<decltype(read())> {
    try {
        return read();
    } catch (const FormatError& e) {
        return Status::Invalid(std::string("NRBF: ") + e.what());
    } catch (const std::bad_alloc&) {
        return Status::Invalid("NRBF: out of memory while reading the stream");
    }
}

}  // namespace

// Tests just the header, so a caller can pass the beginning of a stream without having the rest.
// The bool is a placeholder, as Guarded needs a result to wrap.
Status CheckHeader(std::span<const uint8_t> first) {
    Result<bool> header = Guarded([&] {
        // The min is needed because calling first() with more than the span's size is undefined
        // behaviour.
        Parser(first.first(std::min(first.size(), HEADER_SIZE))).ReadHeader();
        return true;
    });
    return header.ok() ? Status::Ok() : header.status();
}

// Checks references on the flat form before copying, so a graph with a missing target or a cycle
// is rejected without building the owning copy. The input must stay alive until ToGraph has copied
// the strings.
Result<Graph> Read(std::span<const uint8_t> bytes) {
    return Guarded([&] {
        FlatGraph flat = Parser(bytes).Parse();
        CheckAcyclic(flat);
        return ToGraph(std::move(flat));
    });
}

// Stops after Parse: libraries and the root are checked, but references may still name missing
// objects or form cycles, so code that follows them must handle both. Strings remain offsets into
// `bytes`.
Result<FlatGraph> ReadFlat(std::span<const uint8_t> bytes) {
    return Guarded([&] { return Parser(bytes).Parse(); });
}

}  // namespace keel::formats::nrbf
