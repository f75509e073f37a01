// The platform call of a remote lock, on a thread of its own.
//
// VerifyUser does not return before the lock screen is dismissed, and the SMS centre must not
// wait that long for a rule client, so each accepted request gets a thread that reloads the
// authentication configuration and makes the call. The threads belong to the module: it may
// only be unloaded once none is left (DllCanUnloadNow), and the finished ones are joined here.
#pragma once

namespace sms_qz {

void StartRemoteLock();
// Joins the threads that have finished; true while one is still in its call.
bool RemoteLocksPending();
// Blocks until every started call has returned.
void WaitForRemoteLocks();

}  // namespace sms_qz
