// Runs verifications against the recording plugin (test_lap.h) in the current device.
#pragma once

#include <string>

#include "platform/types.h"
#include "test_lap.h"

namespace platform::testing {

// Lets LoadLibraryW and CreateProcessW find the build's programs and modules.
void UseBuiltPrograms();

// Names the recording plugin as the active one and makes the subsystem pick it up.
void ActivateRecordingPlugin();

// What the plugin saw; null while it is not loaded.
TestLapState* RecordingPluginState();
void SetRecordingPluginAnswer(BOOL answer);

// Makes the subsystem let go of whatever plugin it holds (so the next test starts afresh).
void UnloadActivePlugin();

// Writes a REG_SZ value under HKLM, creating the key.
void SetMachineText(const std::u16string& key, LPCWSTR name, const std::u16string& text);

}  // namespace platform::testing
