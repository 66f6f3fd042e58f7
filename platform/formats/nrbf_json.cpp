// The record graph as JSON text, object by object, for debugging a stream.
#include "platform/formats/json_text.h"
#include "platform/formats/nrbf.h"
#include "platform/formats/nrbf_internal.h"

namespace keel::formats::nrbf {
namespace {

std::string CodePointUtf8(uint32_t cp) {
    ByteWriter w;
    w.Utf8Char(cp);
    return {w.Bytes().begin(), w.Bytes().end()};
}

void Scalar(JsonWriter& w, const Graph& g, const Value& v) {
    switch (v.primitive) {
        case PrimitiveType::Boolean: w.Bool(v.bits != 0); break;
        case PrimitiveType::Byte:
        case PrimitiveType::UInt16:
        case PrimitiveType::UInt32:
        case PrimitiveType::UInt64: w.UInt(v.bits); break;
        case PrimitiveType::Single: w.Float(v.AsSingle()); break;
        case PrimitiveType::Double: w.Double(v.AsDouble()); break;
        case PrimitiveType::Char: w.String(CodePointUtf8(static_cast<uint32_t>(v.bits))); break;
        case PrimitiveType::Decimal: w.String(v.bits < g.decimals.size() ? g.decimals[v.bits] : std::string()); break;
        default: w.Int(v.AsInt()); break;
    }
}

// `declaredPrimitive`: the slot's type already says which primitive it holds.
void WriteValue(JsonWriter& w, const Graph& g, const Value& v, bool declaredPrimitive) {
    if (v.kind == Value::Kind::Null) {
        w.Null();
    } else if (v.kind == Value::Kind::Object) {
        w.BeginObject().Key("$ref").Int(v.object).EndObject();
    } else if (declaredPrimitive) {
        Scalar(w, g, v);
    } else {
        w.BeginObject().Key("$primitive").String(PrimitiveTypeName(v.primitive)).Key("value");
        Scalar(w, g, v);
        w.EndObject();
    }
}

void WriteType(JsonWriter& w, const TypeInfo& t) {
    w.Key("type").String(BinaryTypeName(t.binaryType));
    if (t.binaryType == BinaryType::Primitive || t.binaryType == BinaryType::PrimitiveArray) {
        w.Key("primitive").String(PrimitiveTypeName(t.primitive));
    }
    if (t.binaryType == BinaryType::SystemClass || t.binaryType == BinaryType::Class) w.Key("typeName").String(t.className);
    if (t.binaryType == BinaryType::Class) w.Key("library").Int(t.libraryId);
}

void WriteObject(JsonWriter& w, const Graph& g, const Object& o) {
    w.BeginObject().Key("id").Int(o.id);
    if (o.kind == ObjectKind::String) {
        w.Key("kind").String("string").Key("value").String(o.text).EndObject();
        return;
    }
    if (o.inlined) w.Key("inlined").Bool(true);
    if (o.kind == ObjectKind::Class) {
        const ClassInfo& c = g.ClassOf(o);
        w.Key("kind").String("class").Key("class").String(c.name);
        if (c.system) {
            w.Key("system").Bool(true);
        } else {
            w.Key("library").Int(c.libraryId);
        }
        w.Key("members").BeginArray();
        for (size_t i = 0; i < c.members.size(); ++i) {
            const MemberInfo& m = c.members[i];
            w.BeginObject().Key("name").String(m.name);
            if (c.typed) WriteType(w, m.type);
            w.Key("value");
            WriteValue(w, g, o.values[i], c.typed && m.type.binaryType == BinaryType::Primitive);
            w.EndObject();
        }
        w.EndArray().EndObject();
        return;
    }
    w.Key("kind").String("array").Key("record").String(RecordTypeName(o.arrayRecord));
    if (o.arrayRecord == RecordType::BinaryArray) {
        static const char* ARRAY_TYPES[] = {"Single", "Jagged", "Rectangular", "SingleOffset", "JaggedOffset", "RectangularOffset"};
        w.Key("arrayType").String(ARRAY_TYPES[static_cast<int>(o.arrayType)]);
    }
    w.Key("lengths").BeginArray();
    for (int32_t n : o.lengths) w.Int(n);
    w.EndArray();
    if (!o.lowerBounds.empty()) {
        w.Key("lowerBounds").BeginArray();
        for (int32_t n : o.lowerBounds) w.Int(n);
        w.EndArray();
    }
    w.Key("element").BeginObject();
    WriteType(w, o.element);
    w.EndObject();
    w.Key("items").BeginArray();
    bool primitive = o.element.binaryType == BinaryType::Primitive;
    for (const Value& v : o.values) WriteValue(w, g, v, primitive);
    w.EndArray().EndObject();
}

}  // namespace

std::string DumpJson(const Graph& graph, int indent) {
    JsonWriter w(indent);
    w.BeginObject();
    w.Key("header").BeginObject();
    w.Key("rootId").Int(graph.rootId).Key("headerId").Int(graph.headerId);
    w.Key("majorVersion").Int(graph.majorVersion).Key("minorVersion").Int(graph.minorVersion);
    w.EndObject();
    w.Key("libraries").BeginArray();
    for (const auto& [id, name] : graph.libraries) w.BeginObject().Key("id").Int(id).Key("name").String(name).EndObject();
    w.EndArray();
    w.Key("objects").BeginArray();
    for (const Object& o : graph.objects) WriteObject(w, graph, o);
    w.EndArray();
    w.EndObject();
    return w.Take();
}

}  // namespace keel::formats::nrbf
