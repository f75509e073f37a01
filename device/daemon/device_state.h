// The device's own state that the emulator's hardware panel changes: the phone radio and its
// operator (HKLM System\State\Phone, as the State and Notifications Broker keeps them) and the
// owner record of the control panel (HKCU ControlPanel\Owner), where the platform keeps them
// (device_keys.h).
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace handheld::daemon {

// Readers of these values take at most 500 bytes: a longer text is refused rather than stored
// for them to cut.
inline constexpr std::size_t kMaxStateTextChars = 249;

std::expected<void, std::string> SetRadio(bool on);
std::optional<bool> RadioOn();
std::expected<void, std::string> SetOperatorName(std::string_view name);
std::expected<void, std::string> SetOwner(std::string_view name, std::string_view email);

// What a new handheld comes with, written where it is missing (a device's state is never reset
// by it): the radio on, the platform's stock authentication plugin lap_pw registered and active,
// and the keys of the platform's own authentication events.
void ApplyFactoryDefaults();

}  // namespace handheld::daemon
