// The acknowledgements of a remote lock: SMS answers to the phone that asked for the lock.
//
// VerifyUser calls SendLockAcknowledgement just before the lock screen of a remote lock opens,
// and SendUnlockAcknowledgement once that lock screen has closed on the right password (not when
// it could not be shown). OutgoingSms (lap_qz.h) is the message buffer; a failing SmsClose is
// reported with DEBUGCHK_AT(..., u"lap_qz", 3222).
#include "lap_qz.h"

// TODO(remote-lock acknowledgements): "[DADUVARE]" with AXN, sent to SmsIncomingPhoneNumber.
void SendLockAcknowledgement() {}

// TODO(remote-lock acknowledgements): the same with "AXN=UNLOCK|" and FailedAttemptsText.
void SendUnlockAcknowledgement() {}
