// Where the program and the user's data live: the Linux stand-ins for the module file name and
// the special folders.
#pragma once

#include <filesystem>

namespace tarvelon::platform {

// The running executable (/proc/self/exe); empty when it cannot be read.
std::filesystem::path ExecutablePath();

// The folder of the running executable, never the current directory; empty when unknown.
std::filesystem::path ProgramFolder();

// $XDG_DATA_HOME when set to an absolute path, else ~/.local/share.
std::filesystem::path XdgDataHome();

// $XDG_CONFIG_HOME when set to an absolute path, else ~/.config.
std::filesystem::path XdgConfigHome();

// $XDG_STATE_HOME when set to an absolute path, else ~/.local/state: what the
// program must find again after a crash, not settings or documents.
std::filesystem::path XdgStateHome();

// $XDG_RUNTIME_DIR when set to an absolute path of an existing folder, else
// /tmp/tarvelon-runtime-<uid>, created 0700
// and accepted only when it is a real folder owned by this user. Empty when no safe folder exists.
std::filesystem::path XdgRuntimeDir();

// The local application data folder (XdgDataHome), created with its parents when `create` is
// set and it is missing. Creation failures are not reported here; the folder is then missing.
std::filesystem::path LocalAppData(bool create);

// The user's home folder: $HOME, else the password database entry.
std::filesystem::path HomeFolder();

// Creates folder (one level) with mode 0700, or tightens an existing one to 0700. True only when
// it ends up a real folder (no symbolic link) owned by this user that nobody else can enter.
bool EnsurePrivateFolder(const std::filesystem::path& folder);

} // namespace tarvelon::platform
