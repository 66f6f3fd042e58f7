// The static file server on a loopback port: bodies, HEAD, ranges, keep-alive, refused paths.
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "app/serve/static_file_server.h"

using keel::app::StaticFileServer;
namespace fs = std::filesystem;

namespace {

// Each test gets its own folder tree and a running server over base/root, with outside.txt one
// level above as the file that must not be served. Tests talk to the server through httplib's
// client, or through Raw, which sends the request text unchanged over a single socket, so odd
// paths and reuse of a connection can be tested.
class StaticServer : public ::testing::Test {
protected:
    StaticServer() {
        // One folder per test: ctest runs the cases of this file side by side.
        base = fs::path(KEEL_BINARY_DIR) / "test_tmp" / "static_server" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(base);
        fs::create_directories(base / "root" / "sub");
        std::ofstream(base / "root" / "files.txt") << "0123456789";
        std::ofstream(base / "root" / "sub" / "a.bin") << "abc";
        std::ofstream(base / "outside.txt") << "secret";
        // The link leads from inside the root back to base, so /link_out/outside.txt names a file
        // that exists; its refusal can't be mistaken for a missing file.
        fs::create_directory_symlink(base, base / "root" / "link_out");
        // Port 0 lets the system pick a free port, so tests running side by side don't collide;
        // the real one is read from server->port().
        server = std::make_unique<StaticFileServer>(
            keel::app::StaticServerOptions{.root = base / "root", .port = 0});
        std::string error;
        // EXPECT and not ASSERT: ASSERT returns from the function, which a constructor doesn't
        // allow.
        EXPECT_TRUE(server->Start(&error)) << error;
    }
    ~StaticServer() override {
        // The server goes before the folder it serves is deleted.
        server.reset();
        fs::remove_all(base);
    }

    // Sends raw requests one after another on one connection, each after the previous answer
    // has arrived (a reply is complete once its headers and Content-Length bytes are in), and
    // returns everything read.
    std::string Raw(const std::vector<std::string>& requests) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(server->port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // After five seconds without data recv fails, so a missing answer ends the read loop
        // instead of hanging the test.
        timeval timeout{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        std::string out;
        for (const std::string& request : requests) {
            // Searches begin here, so the headers of an earlier answer aren't taken for this
            // one's.
            size_t start = out.size();
            EXPECT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
            char buf[4096];
            for (;;) {
                size_t end = out.find("\r\n\r\n", start);
                if (end != std::string::npos) {
                    size_t at = out.find("Content-Length: ", start);
                    // 16 is the length of "Content-Length: ". A header that is absent, or found
                    // only past the end of the headers, counts as length 0.
                    size_t length = at < end ? std::stoul(out.substr(at + 16)) : 0;
                    // The 4 is the blank line's own bytes: with end at 80 and a body of 10, a
                    // first answer is complete at 94 bytes.
                    if (out.size() >= end + 4 + length) break;
                }
                ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                out.append(buf, static_cast<size_t>(n));
            }
        }
        ::close(fd);
        return out;
    }

    fs::path base;
    std::unique_ptr<StaticFileServer> server;
};

}  // namespace

TEST_F(StaticServer, ServesFilesWithHeadAndRanges) {
    EXPECT_EQ(server->url(), "http://127.0.0.1:" + std::to_string(server->port()) + "/");
    httplib::Client client("127.0.0.1", server->port());
    auto get = client.Get("/files.txt");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 200);
    EXPECT_EQ(get->body, "0123456789");
    auto nested = client.Get("/sub/a.bin");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->body, "abc");
    auto head = client.Head("/files.txt");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->body, "");
    EXPECT_EQ(head->get_header_value("Content-Length"), "10");
    // Both ends of a range are included, so 2-5 is four bytes.
    auto range = client.Get("/files.txt", {{"Range", "bytes=2-5"}});
    ASSERT_TRUE(range);
    EXPECT_EQ(range->status, 206);
    EXPECT_EQ(range->body, "2345");
    // Without a start, the number counts from the end: the last 3 of 10 bytes, offsets 7 to 9.
    auto tail = client.Get("/files.txt", {{"Range", "bytes=-3"}});
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->body, "789");
}

// Raw keeps one socket for both requests, so a second status line can arrive only if the server
// left the connection open after the first answer.
TEST_F(StaticServer, KeepsTheConnectionForTheNextRequest) {
    std::string both = Raw({"GET /files.txt HTTP/1.1\r\nHost: x\r\n\r\n",
                            "GET /sub/a.bin HTTP/1.1\r\nHost: x\r\n\r\n"});
    size_t first = both.find("HTTP/1.1 200");
    ASSERT_NE(first, std::string::npos) << both;
    EXPECT_NE(both.find("HTTP/1.1 200", first + 1), std::string::npos) << both;
    EXPECT_NE(both.find("0123456789"), std::string::npos);
    EXPECT_NE(both.find("abc"), std::string::npos);
}

TEST_F(StaticServer, RefusesPathsThatLeaveTheFolderAndFindsNoFolders) {
    struct Case {
        const char* path;
        const char* status;  // the status line's code, or "" for any refusal
    } cases[] = {
        {"/../outside.txt", ""},           {"/sub/../../outside.txt", ""},
        {"/%2e%2e/outside.txt", ""},       {"/sub/%2E%2E/%2e%2e/outside.txt", ""},
        {"/link_out/outside.txt", "403"},  {"/sub\\..\\..\\outside.txt", ""},
        {"/./files.txt", ""},              {"//files.txt", ""},
        {"/sub", "404"},                   {"/sub/", ""},
        {"/missing.txt", "404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string reply = Raw({std::string("GET ") + c.path + " HTTP/1.1\r\nHost: x\r\n\r\n"});
        ASSERT_TRUE(reply.starts_with("HTTP/1.1 ")) << reply;
        // "HTTP/1.1 " takes nine characters, so the three digits of the code start at offset 9.
        std::string code = reply.substr(9, 3);
        EXPECT_TRUE(code[0] == '4') << reply;
        if (*c.status) {
            EXPECT_EQ(code, c.status);
        }
        // This is the content of outside.txt, so a refusal that still carried the file's bytes
        // would fail here.
        EXPECT_EQ(reply.find("secret"), std::string::npos);
    }
}

TEST(StaticServerStart, FailsForAMissingFolderOrAnAddressItCannotListenOn) {
    std::string error;
    StaticFileServer missing({.root = "/nonexistent/folder", .port = 0});
    EXPECT_FALSE(missing.Start(&error));
    EXPECT_NE(error.find("/nonexistent/folder"), std::string::npos);
    // The root is an existing folder, so the address is what makes Start fail.
    StaticFileServer badHost({.root = KEEL_SOURCE_DIR, .host = "192.0.2.1", .port = 0});
    EXPECT_FALSE(badHost.Start(&error));  // an address of no interface here
    EXPECT_NE(error.find("192.0.2.1"), std::string::npos);
}
