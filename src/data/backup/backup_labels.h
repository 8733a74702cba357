#pragma once

#include <string_view>

// The fixed texts mixed into the key derivations of encrypted backups. They are part of the
// file format: changing one makes every existing encrypted backup unreadable.
namespace backup_labels {

// Put before the recipient id as the HKDF info of a key wrap.
inline constexpr std::string_view kWrap = "korvane-backup-wrap-v1:";
// Put before the backup password before PBKDF2.
inline constexpr std::string_view kPassword = "korvane-backup-pw-v1:";
// Put before the normalised recovery code before SHA-256.
inline constexpr std::string_view kRecovery = "korvane-backup-recovery-v1:";

static_assert(kWrap.size() == 23 && kWrap.back() == ':');
static_assert(kPassword.size() == 21 && kPassword.back() == ':');
static_assert(kRecovery.size() == 27 && kRecovery.back() == ':');

} // namespace backup_labels
