/*
 * Relays verification requests from device programs to whichever authentication host is connected,
 * all under one mutex with changed_ as the single wake-up. Verify files a request by id and polls
 * for its answer. HostConnected installs the new host's sender, asks the start-up event first and
 * resends every unanswered request; HostAnswer stores answers, and HostGone drops only the
 * matching host. PublishLocked tells the listener whenever the pending state flips, whether
 * through the start-up event or through unanswered requests.
 */
#include "lass_relay.h"

#include <algorithm>

#include "platform/host/lass_host.h"

namespace handheld::daemon {
namespace {

using Json = nlohmann::json;
using platform::device_link::HostVerify;
using platform::device_link::ToLine;
using platform::device_link::VerifyAnswer;

// How often a waiting request looks whether its requester is still there.
constexpr std::chrono::milliseconds kRequesterCheck{200};

std::string VerifyLine(std::uint64_t id, const Json& request) {
    return ToLine(HostVerify{id, request});
}

// A request carrying only the start-up event, AE_DEVICE_START, with has_event set.
Json StartRequest() {
    platform::device_link::VerifyRequest start;
    start.event = platform::lass::AE_DEVICE_START;
    start.has_event = true;
    return Json(start);
}

}  // namespace

std::optional<VerifyAnswer> LassRelay::Verify(const Json& request,
                                              const std::function<bool()>& gone) {
    std::unique_lock lock(mutex_);
    const std::uint64_t id = next_id_++;
    // Ids increase from 1, so the map's order is arrival order, and a newly connected host gets
    // the open requests in that order.
    pending_[id] = Pending{request, std::nullopt};
    // Sent under the lock, so that a host that connects meanwhile gets every request once, in
    // order; the host reads its socket all the time.
    if (host_) {
        host_(VerifyLine(id, request));
    }
    PublishLocked();
    while (true) {
        // No predicate: the wait wakes on any notify or every 200 ms, then checks the answer,
        // closure and the requester.
        changed_.wait_for(lock, kRequesterCheck);
        auto it = pending_.find(id);
        if (it != pending_.end() && it->second.answer) {
            const VerifyAnswer answer = *it->second.answer;
            // An answered entry already counted as not pending, so no publish is needed here; the
            // notify wakes the other waiters.
            pending_.erase(it);
            changed_.notify_all();
            return answer;
        }
        // The request is dropped, so later hosts never get it, and a late answer to it is ignored
        // by HostAnswer.
        if (closed_ || gone()) {
            pending_.erase(id);
            PublishLocked();
            changed_.notify_all();
            return std::nullopt;
        }
    }
}

void LassRelay::Reload() {
    std::lock_guard lock(mutex_);
    // With no host, or a send that fails, the reload is remembered and sent first to the next
    // host.
    if (!host_ || !host_(ToLine(platform::device_link::Reload{}))) {
        reload_pending_ = true;
    }
}

std::uint64_t LassRelay::HostConnected(Sender send) {
    std::lock_guard lock(mutex_);
    host_ = std::move(send);
    // Each host gets the next number; HostGone compares against it, so a late disconnect of an
    // earlier host cannot clear a newer one.
    host_number_ = ++hosts_seen_;
    if (reload_pending_) {
        reload_pending_ = false;
        host_(ToLine(platform::device_link::Reload{}));
    }
    // A fresh start id makes an earlier host's answer to its own start-up event miss the check in
    // HostAnswer.
    start_id_ = next_id_++;
    start_open_ = true;
    host_(VerifyLine(start_id_, StartRequest()));
    PublishLocked();
    for (const auto& [id, pending] : pending_) {
        if (!pending.answer) {
            host_(VerifyLine(id, pending.request));
        }
    }
    changed_.notify_all();
    return host_number_;
}

void LassRelay::HostAnswer(const platform::device_link::HostAnswer& answer) {
    {
        std::lock_guard lock(mutex_);
        if (start_open_ && answer.id == start_id_) {
            start_open_ = false;
            PublishLocked();
            return;
        }
        auto it = pending_.find(answer.id);
        // Unknown ids, such as those of requesters that left, and second answers are dropped, so
        // the first answer stands.
        if (it == pending_.end() || it->second.answer) {
            return;
        }
        it->second.answer = VerifyAnswer{answer.result, answer.error};
        PublishLocked();
    }
    changed_.notify_all();
}

void LassRelay::HostGone(std::uint64_t host) {
    std::lock_guard lock(mutex_);
    if (host == host_number_) {
        host_ = nullptr;
        host_number_ = 0;
    }
}

std::uint64_t LassRelay::HostsSeen() const {
    std::lock_guard lock(mutex_);
    return hosts_seen_;
}

bool LassRelay::WaitForHost(std::uint64_t seen, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        // True only if a host that connected after `seen` is still connected; closing ends the
        // wait but returns false.
        return closed_ || (hosts_seen_ > seen && host_);
    }) && !closed_;
}

std::size_t LassRelay::Open() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

void LassRelay::OnPendingChange(PendingListener listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
    published_ = PendingLocked();
    if (listener_) {
        // The listener hears the current state at once and under the lock, so it cannot miss a
        // change between registering and its first call.
        listener_(published_);
    }
}

bool LassRelay::AuthenticationPending() const {
    std::lock_guard lock(mutex_);
    return PendingLocked();
}

bool LassRelay::PendingLocked() const {
    return start_open_ || std::any_of(pending_.begin(), pending_.end(),
                                      [](const auto& entry) { return !entry.second.answer; });
}

void LassRelay::PublishLocked() {
    const bool pending = PendingLocked();
    if (pending != published_) {
        published_ = pending;
        if (listener_) {
            listener_(pending);
        }
    }
}

void LassRelay::Close() {
    {
        std::lock_guard lock(mutex_);
        // Dropping the sender and waking every Verify makes each return nullopt at its next check.
        closed_ = true;
        host_ = nullptr;
    }
    changed_.notify_all();
}

}  // namespace handheld::daemon
