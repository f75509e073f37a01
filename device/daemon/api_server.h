// The daemon's HTTP server: cpp-httplib's parsing and routing, with connections handled so that no
// client can stop the API for the others.
//
// - One thread reads every connection until a whole request (head and body) is in; only then does
//   one of a few workers answer it. A client that sends slowly, or not at all, costs a buffer, not
//   a worker, and is closed when it has not sent a whole request within the request wait.
// - The number of connections is capped: one more is answered 503 {"error": ...} and closed.
// - A stream (the screen's events) does not keep its worker: once its response head is out, the
//   route hands the connection over (HandOverConnection) to whoever serves the stream.
// - A connection that stays open after an answer goes back to the reading thread.
//
// The threads are the reader and the workers, however many clients come.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace handheld::daemon {

struct ApiServerLimits {
    std::size_t connections = 128;  // open at once, besides the handed-over streams
    std::size_t workers = 8;        // requests answered at once (some wait for a program)
    std::size_t longest_request = 64 * 1024;
    std::chrono::milliseconds request_wait{10'000};  // for a whole request, from the first wait
    std::chrono::milliseconds answer_wait{10'000};   // for a client to take an answer
};

class ApiServer : public httplib::Server {
  public:
    // Binds 127.0.0.1:`port` (0: any free port) and answers the port, or -1. The listening queue
    // holds as many waiting connections as the system allows, so that a burst of clients is
    // queued by the kernel, not made to retry their connects, while the listener catches up.
    int BindLoopback(int port);

    // `log` gets a line for each connection refused.
    ApiServer(ApiServerLimits limits, std::function<void(std::string_view)> log);
    ~ApiServer() override;
    ApiServer(const ApiServer&) = delete;
    ApiServer& operator=(const ApiServer&) = delete;

    // After stop(): closes every connection that waits and ends the threads (an answer under way
    // is finished first).
    void Close();

    // Open connections: waiting for a request, or being answered.
    std::size_t OpenConnections() const;

    struct Connection {
        int fd = -1;
        std::string buffer;  // what was read and not yet taken
        std::chrono::steady_clock::time_point deadline;
        std::size_t answered = 0;
    };

  private:
    bool process_and_close_socket(socket_t sock) override;
    void ReadLoop();
    void WorkLoop();
    void Answer(Connection connection);
    void Refuse(int fd, int status, std::string_view message);
    void Wake();

    ApiServerLimits limits_;
    std::function<void(std::string_view)> log_;
    int wake_[2] = {-1, -1};

    mutable std::mutex mutex_;
    std::condition_variable work_ready_;
    bool closing_ = false;
    std::size_t open_ = 0;              // every connection the server holds
    std::vector<Connection> arriving_;  // for the reader: new, or back after an answer
    std::deque<Connection> requests_;   // for the workers: a whole request in the buffer
    std::vector<std::thread> threads_;
};

// Called from a chunked content provider, on the worker answering the request: `take` gets the
// connection's socket (the response head already sent) and owns it from then on when it answers
// true; the provider then returns false so that the worker lets go of the connection. False when
// the connection cannot be handed over (not on a worker, or `take` refused it: the worker closes
// it).
bool HandOverConnection(const std::function<bool(int socket)>& take);

}  // namespace handheld::daemon
