// The device's side of VerifyUser and LASSReloadConfig: requests from the device's programs wait
// here and go to the authentication host, one host at a time.
//
// A request stays until the host answers it. When the host ends before answering, every request
// still open goes again to the next host, which (after its start event) answers it as its plugin
// decides: nobody gets an answer that no plugin gave.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/host/device_messages.h"

namespace handheld::daemon {

class LassRelay {
  public:
    using Sender = std::function<bool(const std::string& line)>;

    // Waits for the host's answer to the request (the requester's, relayed as it came). nullopt
    // when `gone()` says the requester left, or the relay closes.
    std::optional<platform::device_link::VerifyAnswer> Verify(const nlohmann::json& request,
                                                              const std::function<bool()>& gone);
    // The active plugin is to be read again; the host learns it now, or as it connects.
    void Reload();

    // A host connected: it gets the open requests. Returns its number.
    std::uint64_t HostConnected(Sender send);
    // The host's answer to the request it was sent under the answer's id.
    void HostAnswer(const platform::device_link::HostAnswer& answer);
    void HostGone(std::uint64_t host);
    // Hosts that have connected so far; waits (host time) until more than `seen` have.
    std::uint64_t HostsSeen() const;
    bool WaitForHost(std::uint64_t seen, std::chrono::milliseconds timeout);
    // Requests waiting for an answer.
    std::size_t Open() const;

    void Close();

  private:
    struct Pending {
        nlohmann::json request;
        std::optional<platform::device_link::VerifyAnswer> answer;
    };

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::uint64_t, Pending> pending_;  // by id: sent in the order they came
    std::uint64_t next_id_ = 1;
    Sender host_;
    std::uint64_t host_number_ = 0;
    std::uint64_t hosts_seen_ = 0;
    bool reload_pending_ = false;
    bool closed_ = false;
};

}  // namespace handheld::daemon
