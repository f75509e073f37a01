// The daemon's HTTP server on loopback (device/http for the messages), with connections handled so
// that no client can stop the API for the others.
//
// - One thread reads every connection until a whole request (head and body) is in; only then does
//   one of a few workers answer it. A client that sends slowly, or not at all, costs a buffer, not
//   a worker, and is closed when it has not sent a whole request within the request wait.
// - The number of connections is capped: one more is answered 503 {"error": ...} and closed.
// - A stream (the screen's events) does not keep its worker: once its response head is out, the
//   connection goes to whoever serves the stream (http::Response::stream).
// - A connection that stays open after an answer goes back to the reading thread.
//
// The threads are the reader and the workers, however many clients come.
#pragma once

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

#include "http/message.h"

namespace handheld::daemon {

struct ApiServerLimits {
    std::size_t connections = 128;  // open at once, besides the handed-over streams
    std::size_t workers = 8;        // requests answered at once (some wait for a program)
    std::size_t longest_request = 64 * 1024;
    // For a whole request, from the connection's accept or its previous answer; also how long an
    // idle connection is kept open.
    std::chrono::milliseconds request_wait{10'000};
    std::chrono::milliseconds answer_wait{10'000};  // for a client to take an answer
};

class ApiServer {
  public:
    // Answers one request, on a worker; what it throws is answered 500.
    using Handler = std::function<void(http::Request&, http::Response&)>;

    // `log` gets a line for each connection refused.
    ApiServer(ApiServerLimits limits, std::function<void(std::string_view)> log);
    ~ApiServer();
    ApiServer(const ApiServer&) = delete;
    ApiServer& operator=(const ApiServer&) = delete;

    // Listens on 127.0.0.1:`port` (0: any free port) and answers the port, or -1. The listening
    // queue holds as many waiting connections as the system allows, so that a burst of clients
    // is queued by the kernel, not made to retry their connects, until the reader takes them.
    int BindLoopback(int port);

    // Starts taking connections and answering them with `handler`.
    void Start(Handler handler);

    // Stops listening, closes every connection that waits and ends the threads (an answer under
    // way is finished first).
    void Close();

    struct Connection {
        int fd = -1;
        std::string buffer;     // what was read and not yet taken
        http::Request request;  // the whole request at the buffer's start, for a worker
        std::size_t request_size = 0;
        std::size_t whole_size = 0;  // once the head is in: the request's size with its body
        std::chrono::steady_clock::time_point deadline;
        std::size_t answered = 0;
        bool continued = false;  // told to send the body it announced (Expect: 100-continue)
    };

  private:
    // Takes the waiting connections; false when out of file descriptors.
    bool Accept();
    void ReadLoop();
    void WorkLoop();
    void Answer(Connection connection);
    void Refuse(int fd, int status, std::string_view message);
    void Wake();

    ApiServerLimits limits_;
    std::function<void(std::string_view)> log_;
    Handler handler_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};

    mutable std::mutex mutex_;
    std::condition_variable work_ready_;
    bool closing_ = false;
    std::size_t open_ = 0;              // every connection the server holds
    std::vector<Connection> arriving_;  // for the reader: new, or back after an answer
    std::deque<Connection> requests_;   // for the workers: a whole request in the buffer
    std::vector<std::thread> threads_;
};

}  // namespace handheld::daemon
