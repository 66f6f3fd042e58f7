// Game-server connection benchmarks, against a loopback server in the same process:
// - frames per second (and bytes per second) delivered to the Lua "onServerMessage" through
//   SocketClient, NetworkManager and the script host, with 64-byte and 4 KiB payloads, against a
//   plain C++ reader that only cuts the same frames from the same stream (the limit);
// - latency from the server's write to the Lua call, against the plain reader's latency from the
//   same write to the frame being cut (mean as the row time; median and 99th percentile counters).
//   The engine ticks back to back here, so a game's wait for its next frame is not included.
// - heap allocations per received frame (keel_counting_new), as a counter of the throughput rows;
// - CPU used by the process over an idle second with the connection open, against the same idle
//   second with no connection at all (getrusage; the main thread sleeps, nothing spins).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/comparison.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "shell/net/network_manager.h"
#include "shell/net/socket_client.h"
#include "shell/script/lua_client.h"
#include "shell/script/lua_const.h"
#include "tests/support/counting_new.h"

namespace {

using namespace keel;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr int BATCH = 2000;       // frames per timed iteration of the throughput rows
constexpr int LATENCY_ROUNDS = 2000;

[[noreturn]] void Fail(const char* what) {
    std::perror(what);
    std::abort();
}

// A stream of `count` frames of `payload` bytes each (u16 little-endian length, then the bytes).
Bytes FrameStream(size_t payload, int count) {
    Bytes stream;
    stream.reserve((payload + 2) * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        stream.push_back(static_cast<uint8_t>(payload & 0xFF));
        stream.push_back(static_cast<uint8_t>(payload >> 8));
        for (size_t b = 0; b < payload; ++b) stream.push_back(static_cast<uint8_t>(i + b));
    }
    return stream;
}

void WriteAll(int fd, const uint8_t* bytes, size_t length) {
    while (length > 0) {
        const ssize_t n = ::send(fd, bytes, length, MSG_NOSIGNAL);
        if (n <= 0) Fail("server write");
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

void NoDelay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// The game server: listens on 127.0.0.1, and writes byte blocks to an accepted peer from its own
// thread, so the reading side (the main thread) never waits on its own writes.
class StreamServer {
public:
    StreamServer() {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_listen, 4) != 0)
            Fail("listen");
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~StreamServer() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
        ::close(m_listen);
    }
    int port() const { return m_port; }

    // The next connection waiting (5 s at most); its descriptor.
    int Accept() {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) Fail("no client came");
        const int fd = ::accept(m_listen, nullptr, nullptr);
        NoDelay(fd);
        return fd;
    }
    // Has the server thread write bytes (kept alive by the caller) to peer; returns at once.
    void Send(int peer, const Bytes& bytes) {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back({peer, &bytes});
        }
        m_wake.notify_one();
    }

private:
    struct Job {
        int peer;
        const Bytes* bytes;
    };
    void Serve() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_jobs.empty()) return;
            const Job job = m_jobs.front();
            m_jobs.erase(m_jobs.begin());
            lock.unlock();
            WriteAll(job.peer, job.bytes->data(), job.bytes->size());
            lock.lock();
        }
    }

    int m_listen = -1;
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Job> m_jobs;
    bool m_stop = false;
    std::thread m_thread;
};

// The limit: a blocking socket read in the socket client's read size, cutting frames by walking
// their lengths; only the partial frame at the end of a read is carried over.
class PlainReader {
public:
    explicit PlainReader(int port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) Fail("connect");
        NoDelay(m_fd);
    }
    ~PlainReader() { ::close(m_fd); }

    // Reads until `frames` more frames are cut; the payload bytes they carried.
    size_t ReadFrames(int frames) {
        size_t payloadBytes = 0;
        while (frames > 0) {
            const ssize_t n = ::recv(m_fd, m_buffer.data() + m_held, m_buffer.size() - m_held, 0);
            if (n <= 0) Fail("plain read");
            const size_t end = m_held + static_cast<size_t>(n);
            size_t pos = 0;
            while (end - pos >= 2) {
                const size_t size = static_cast<size_t>(m_buffer[pos] | (m_buffer[pos + 1] << 8));
                if (end - pos - 2 < size) break;
                benchmark::DoNotOptimize(m_buffer.data() + pos + 2);
                payloadBytes += size;
                pos += 2 + size;
                --frames;
            }
            std::copy(m_buffer.begin() + static_cast<long>(pos), m_buffer.begin() + static_cast<long>(end),
                      m_buffer.begin());
            m_held = end - pos;
        }
        return payloadBytes;
    }

private:
    int m_fd = -1;
    // Room for one read plus the largest partial frame carried over.
    std::vector<uint8_t> m_buffer = std::vector<uint8_t>(shell::SocketClient::MAX_READ + 65537);
    size_t m_held = 0;
};

constexpr const char* MAIN = R"(
    frames, connected = 0, false
    function Main() end
    function onServerMessage(buf) frames = frames + 1 end
    function OnOk() connected = true end
    function OnFail() end
)";

// Records when the Lua handler runs, for the latency row.
std::optional<Clock::time_point> g_called;
int LuaCalled(lua_State*) {
    g_called = Clock::now();
    return 0;
}

// The client as the game runs it: an engine, the script host from a loose main.lua, and the
// network manager, connected to the server; plus a plain reader connected to the same server.
struct Rig {
    engine::Engine engine;
    std::filesystem::path folder;
    StreamServer server;
    int luaPeer = -1;
    int plainPeer = -1;
    std::optional<PlainReader> plain;

    Rig() {
        engine::Log::SetStderr(false);
        std::string pattern = (std::filesystem::temp_directory_path() / "keel_bench_XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        std::ofstream(folder / "main.lua") << MAIN;
        shell::LuaConst::Reset();
        shell::LuaConst::zip = false;
        shell::LuaConst::luaResDir = folder.string();
        engine::GameObject* go = engine::GameObject::Create("ClientProxy");
        go->AddComponent<shell::NetworkManager>();
        if (!go->AddComponent<shell::LuaClient>()->bInited) std::abort();
        engine.Tick();
        Lua("NetworkManager.Instance:ConnectServer('127.0.0.1', " + std::to_string(server.port()) +
            ", OnOk, OnFail)");
        luaPeer = server.Accept();
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (!LuaBool("connected")) {
            if (Clock::now() > end) Fail("the script never connected");
            engine.Tick();
        }
        plain.emplace(server.port());
        plainPeer = server.Accept();
    }
    ~Rig() {
        engine.Shutdown();
        ::close(luaPeer);
        ::close(plainPeer);
        std::filesystem::remove_all(folder);
    }

    static lua_State* L() { return shell::LuaClient::GetMainState()->L(); }
    static void Lua(const std::string& code) { shell::LuaClient::GetMainState()->DoString(code); }
    static bool LuaBool(const char* name) {
        lua_getglobal(L(), name);
        const bool v = lua_toboolean(L(), -1);
        lua_pop(L(), 1);
        return v;
    }
    static long LuaFrames() {
        lua_getglobal(L(), "frames");
        const long v = static_cast<long>(lua_tonumber(L(), -1));
        lua_pop(L(), 1);
        return v;
    }
    // Ticks the engine until the script has counted `frames` frames in all.
    void TickUntilFrames(long frames) {
        while (LuaFrames() < frames) engine.Tick();
    }
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

// CPU seconds the whole process uses over one second of sleeping on the main thread. Row time:
// CPU time per idle second.
void IdleSecond(benchmark::State& state) {
    double cpu = 0;
    for (auto _ : state) {
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ::getrusage(RUSAGE_SELF, &after);
        auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
        const double used = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
                            seconds(before.ru_stime);
        state.SetIterationTime(used);
        cpu += used;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["cpu_percent"] = 100 * cpu / static_cast<double>(state.iterations());
}

// Registered first, so it runs before the rig (and its threads) exist.
void BM_IdleWithoutConnection(benchmark::State& state) { IdleSecond(state); }
BENCHMARK(BM_IdleWithoutConnection)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);


void SetThroughput(benchmark::State& state, size_t payload, long allocations) {
    const int64_t frames = state.iterations() * BATCH;
    state.SetItemsProcessed(frames);
    state.SetBytesProcessed(frames * static_cast<int64_t>(payload));
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}

void BM_LuaReceive(benchmark::State& state) {
    Rig& rig = TheRig();
    const size_t payload = static_cast<size_t>(state.range(0));
    const Bytes stream = FrameStream(payload, BATCH);
    long target = Rig::LuaFrames();
    rig.server.Send(rig.luaPeer, stream);  // warm up every buffer on the way
    rig.TickUntilFrames(target += BATCH);
    const long before = testsupport::AllocationCount();
    for (auto _ : state) {
        rig.server.Send(rig.luaPeer, stream);
        rig.TickUntilFrames(target += BATCH);
    }
    SetThroughput(state, payload, testsupport::AllocationCount() - before);
}
BENCHMARK(BM_LuaReceive)->Arg(64)->Arg(4096)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_PlainCut(benchmark::State& state) {
    Rig& rig = TheRig();
    const size_t payload = static_cast<size_t>(state.range(0));
    const Bytes stream = FrameStream(payload, BATCH);
    rig.server.Send(rig.plainPeer, stream);
    rig.plain->ReadFrames(BATCH);
    const long before = testsupport::AllocationCount();
    for (auto _ : state) {
        rig.server.Send(rig.plainPeer, stream);
        benchmark::DoNotOptimize(rig.plain->ReadFrames(BATCH));
    }
    SetThroughput(state, payload, testsupport::AllocationCount() - before);
}
BENCHMARK(BM_PlainCut)->Arg(64)->Arg(4096)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One round per iteration: a 64-byte frame written by the server (on this thread, so the clock
// starts at the write itself), timed until the reader gets it. Row time: the mean latency.
template <class Await>
void Latency(benchmark::State& state, int peer, Await await) {
    const Bytes frame = FrameStream(64, 1);
    std::vector<double> samples;
    samples.reserve(LATENCY_ROUNDS);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        WriteAll(peer, frame.data(), frame.size());
        const Clock::time_point end = await();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds);
    }
    std::sort(samples.begin(), samples.end());
    state.SetItemsProcessed(state.iterations());
    state.counters["median_us"] = 1e6 * samples[samples.size() / 2];
    state.counters["p99_us"] = 1e6 * samples[samples.size() * 99 / 100];
}

void BM_LuaLatency(benchmark::State& state) {
    Rig& rig = TheRig();
    lua_pushcfunction(Rig::L(), LuaCalled);
    lua_setglobal(Rig::L(), "LuaCalled");
    Rig::Lua("function onServerMessage(buf) frames = frames + 1; LuaCalled() end");
    Latency(state, rig.luaPeer, [&] {
        g_called.reset();
        while (!g_called) rig.engine.Tick();
        return *g_called;
    });
    Rig::Lua("function onServerMessage(buf) frames = frames + 1 end");
}
BENCHMARK(BM_LuaLatency)->Iterations(LATENCY_ROUNDS)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PlainLatency(benchmark::State& state) {
    Rig& rig = TheRig();
    Latency(state, rig.plainPeer, [&] {
        rig.plain->ReadFrames(1);
        return Clock::now();
    });
}
BENCHMARK(BM_PlainLatency)->Iterations(LATENCY_ROUNDS)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_IdleWithConnection(benchmark::State& state) {
    TheRig();
    if (!shell::NetworkManager::Instance.Get()->IsConnected()) Fail("connection lost");
    IdleSecond(state);
}
BENCHMARK(BM_IdleWithConnection)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return keel::bench::RunAndCompare(
        argc, argv,
        {{"64 B frames into Lua onServerMessage vs plain frame cutting", "BM_LuaReceive/64/real_time",
          "BM_PlainCut/64/real_time"},
         {"4 KiB frames into Lua onServerMessage vs plain frame cutting", "BM_LuaReceive/4096/real_time",
          "BM_PlainCut/4096/real_time"},
         {"latency server write -> Lua call vs -> plain cut (mean)", "BM_LuaLatency/iterations:2000/manual_time",
          "BM_PlainLatency/iterations:2000/manual_time"},
         {"CPU per idle second: open connection vs none", "BM_IdleWithConnection/iterations:1/manual_time",
          "BM_IdleWithoutConnection/iterations:1/manual_time"}});
}
