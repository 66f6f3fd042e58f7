#pragma once
// ServeUntilStopped: runs one of the development servers (`keel serve`, `keel demo-server`) in the
// foreground until SIGINT or SIGTERM, then stops it and returns the exit code (1 when it cannot
// start, with "<command>: <reason>" on stderr).
//
//   return ServeUntilStopped<StaticFileServer>("keel serve", options,
//       [&](StaticFileServer& s) { return "serving at " + s.url(); });
//
// Main thread of the command only. The signals are blocked before the server makes its threads,
// so they inherit the mask and the calling thread alone receives them.

#include <pthread.h>

#include <csignal>
#include <iostream>
#include <string>

namespace keel::app {

template <class Server, class Options, class Describe>
int ServeUntilStopped(const char* command, const Options& options, Describe describe) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    Server server(options);
    std::string error;
    if (!server.Start(&error)) {
        std::cerr << command << ": " << error << "\n";
        return 1;
    }
    std::cout << command << ": " << describe(server) << std::endl;
    int signal = 0;
    sigwait(&stop, &signal);
    server.Stop();
    return 0;
}

}  // namespace keel::app
