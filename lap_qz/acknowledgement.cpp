// The acknowledgements of a remote lock: SMS answers to the phone that asked for the lock.
#include "lap_qz.h"

// TODO(remote-lock acknowledgements): build "[DADUVARE]..." with AXN and send it to
// SmsIncomingPhoneNumber. Called just before the lock screen opens for a remote lock.
void SendLockAcknowledgement() {}

// TODO(remote-lock acknowledgements): the same with "AXN=UNLOCK|" and FailedAttemptsText. Called
// once the lock screen of a remote lock has closed on the right password.
void SendUnlockAcknowledgement() {}
