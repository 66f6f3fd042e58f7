#pragma once
// Status and Result<T>: how platform code reports failure, from format readers to web requests.
//
// A Status is a code plus a human-readable message; a Result<T> holds either a value or a failed
// Status. Callers branch on ok() / code(), never on the message text.
//
//   Result<Graph> g = ReadNrbf(bytes);
//   if (!g.ok()) { Log::Error(g.status().message()); return; }
//
// Codes: InvalidArgument (the input is wrong), NotFound (nothing at that name), Io (the disk or
// file system refused), Cancelled (the caller gave up), Unavailable (a peer or the network
// failed; trying again may work), Internal (a fault of ours). Plain values: any thread.

#include <optional>
#include <string>
#include <utility>

namespace keel {

enum class StatusCode { Ok, InvalidArgument, NotFound, Io, Cancelled, Unavailable, Internal };

class Status {
public:
    Status() = default;
    Status(StatusCode code, std::string message) : m_Code(code), m_Message(std::move(message)) {}

    static Status Ok() { return {}; }
    static Status Invalid(std::string message) { return {StatusCode::InvalidArgument, std::move(message)}; }

    bool ok() const { return m_Code == StatusCode::Ok; }
    StatusCode code() const { return m_Code; }
    const std::string& message() const { return m_Message; }

private:
    StatusCode m_Code = StatusCode::Ok;
    std::string m_Message;
};

template <class T>
class Result {
public:
    Result(T value) : m_Value(std::move(value)) {}  // NOLINT: implicit by design
    Result(Status status) : m_Status(std::move(status)) {}  // NOLINT: a failed status

    bool ok() const { return m_Value.has_value(); }
    const Status& status() const { return m_Status; }

    T& value() & { return *m_Value; }
    const T& value() const& { return *m_Value; }
    T&& value() && { return std::move(*m_Value); }
    T* operator->() { return &*m_Value; }
    const T* operator->() const { return &*m_Value; }

private:
    std::optional<T> m_Value;
    Status m_Status;
};

// The value of an operation that yields nothing but success or failure: Result<Unit>.
struct Unit {};

}  // namespace keel
