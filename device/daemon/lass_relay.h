// The device's side of VerifyUser and LASSReloadConfig: requests from the device's programs wait
// here and go to the authentication host, one host at a time.
//
// A request stays until the host answers it. When the host ends before answering, every request
// still open goes again to the next host, which answers it as its plugin decides: nobody gets an
// answer that no plugin gave.
//
// Each host that connects is first asked for the platform's start-up event
// (platform/host/lass_host.h), before any request, so that a lock left pending comes back on the
// screen. An authentication is pending from the device's boot until a host has answered its
// start-up event, and while a request waits for its answer: the display then belongs to the
// authentication host alone (display_server.h).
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

    using PendingListener = std::function<void(bool pending)>;
    // Told at once, and again each time an authentication becomes pending or is no longer; called
    // with the relay's lock held, so that the changes arrive in their order.
    void OnPendingChange(PendingListener listener);
    bool AuthenticationPending() const;

    void Close();

  private:
    struct Pending {
        nlohmann::json request;
        std::optional<platform::device_link::VerifyAnswer> answer;
    };

    bool PendingLocked() const;
    // Tells the listener when PendingLocked() changed; called with the lock held.
    void PublishLocked();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::uint64_t, Pending> pending_;  // by id: sent in the order they came
    std::uint64_t next_id_ = 1;
    Sender host_;
    std::uint64_t host_number_ = 0;
    std::uint64_t hosts_seen_ = 0;
    bool reload_pending_ = false;
    bool closed_ = false;
    // The start-up event asked of the current host. Until a host has answered it, nobody knows
    // whether a lock is pending: it is taken to be.
    std::uint64_t start_id_ = 0;
    bool start_open_ = true;
    PendingListener listener_;
    bool published_ = true;
};

}  // namespace handheld::daemon
