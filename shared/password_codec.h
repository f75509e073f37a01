// The device password as it is kept in the registry (MatchID).
//
// The stored form is a 33-character text: a key letter, the password length as two encoded
// digits, the same key letter again, and a 29-character encoded body of filler followed by the
// password. The encoding is a keyed, position-dependent substitution over the 62 letters and
// digits; it keeps the password from a casual look at the registry and is no cryptographic
// protection. Characters outside the 62 (blanks, punctuation, accented letters) are kept as they
// are, so any password of 1 to 29 characters survives the round trip.
#pragma once

#include "platform/types.h"

// Longest password the stored form can carry.
inline constexpr int kPasswordMaxChars = 29;
// Characters of the stored form, and positions inside it.
inline constexpr int kMatchIdChars = 33;
inline constexpr int kMatchIdLengthKeyAt = 0;
inline constexpr int kMatchIdLengthAt = 1;  // two characters
inline constexpr int kMatchIdBodyKeyAt = 3;
inline constexpr int kMatchIdBodyAt = 4;  // kPasswordMaxChars characters
// Units a reader keeps MatchID in (the 140 bytes the password pages write).
inline constexpr int kMatchIdBufferUnits = 70;
// The body's filler: its first (29 - n) letters precede a password of n characters.
inline constexpr WCHAR kMatchIdFiller[kPasswordMaxChars + 1] = u"qOrivUndaPELmixaRoTuvenKasLo";

// The password the configuration program's dialogs compare against: filled by the set-password
// page and by ReadStoredPassword. Empty at start.
extern WCHAR CurrentPassword[kPasswordMaxChars + 1];

// Encodes the terminated `text` in place with the key letter `key` and returns it. Each
// character of the alphabet at position i becomes T[(A(c) + i + A(key)) mod 62] ^ 0x23; any
// other character stays as it is (the position still counts). A key outside the alphabet leaves
// the text unchanged.
LPWSTR EncodeText(LPWSTR text, WCHAR key);
// The exact inverse of EncodeText with the same key, in place.
LPWSTR DecodeText(LPWSTR text, WCHAR key);

// The key letter for a seconds reading of 0 to 59; 0 for anything else.
WCHAR KeyLetterForSecond(int second);

// Puts the stored form of `password` (1 to kPasswordMaxChars characters) into `storedForm`
// (`capacity` units, at least kMatchIdChars + 1), keyed with `key`. FALSE, with `storedForm`
// untouched, for a password of another length, a key outside the alphabet or too small a
// buffer.
BOOL ComposeMatchId(LPCWSTR password, WCHAR key, LPWSTR storedForm, int capacity);
// The same, with the key letter taken from the seconds of one reading of the UTC clock.
BOOL BuildMatchId(LPCWSTR password, LPWSTR storedForm, int capacity);

// Decodes a stored form of `units` units (terminated or not; only the text up to the first zero
// and only its first kMatchIdChars characters count) into `password` (`capacity` units, at least
// kPasswordMaxChars + 1). FALSE for a damaged or foreign value: shorter than kMatchIdChars, a key
// letter outside the alphabet, a length field that does not decode to a number from 1 to 29. On
// FALSE `password` is left empty, so that no typed text can match it.
BOOL DecodeMatchId(const WCHAR* storedForm, int units, LPWSTR password, int capacity);

// Writes `storedForm` as MatchID (140 bytes) and UnAssign = "no" into the existing General key,
// each followed by a flush: storing a password always switches protection on. FALSE, with
// nothing written, when the key cannot be opened for writing.
BOOL StoreMatchId(LPCWSTR storedForm);

// Reads MatchID and leaves the decoded password in CurrentPassword; a missing or damaged value
// leaves CurrentPassword empty. TRUE when a password was read.
BOOL ReadStoredPassword();

// TRUE when MatchID reads, decodes, and its password equals `typed` exactly (case-sensitive,
// whole text). A missing or damaged value matches nothing.
BOOL MatchesStoredPassword(LPCWSTR typed);
