#pragma once
// Every path a client names goes through here. The user's home is the root of the
// virtual tree; nothing resolves outside it, whatever dot-dots, backslashes, symbolic
// links or junctions the path holds.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ftp {

enum class PathError {
    BAD_NAME,      // a name this system cannot hold (or that means a device): reply 553
    OUTSIDE_HOME,  // leads outside the home through a link, or the home is gone: 550
};

struct ResolvedPath {
    std::string virtual_path;        // "/" or "/a/b": what the client sees, UTF-8
    std::filesystem::path real;      // the object on disk, links resolved where it exists
};

// The argument (UTF-8; '/' and '\' both separate names) taken relative to the virtual
// working folder `cwd`, or to the root when it starts with a separator. ".." stops at
// the root. Fails with BAD_NAME for NUL, CR or LF, for misleading names (below) and, on
// Windows, for names Windows cannot hold or that name a device.
std::optional<ResolvedPath> resolve_in_home(const std::filesystem::path& home, std::string_view cwd,
                                            std::string_view arg, PathError* why = nullptr);

// The lexical half: the normalised virtual path, without looking at the disk.
std::optional<std::string> normalize_virtual_path(std::string_view cwd, std::string_view arg);

// Why a name may not be used on any system: it holds characters that show as nothing or
// as something else - controls (C0, C1), format characters (Unicode Cf: the bidirectional
// controls, which make "scan_<U+202E>fdp.exe" show as "scan_exe.pdf", zero-width ones,
// U+FEFF, U+00AD), line and paragraph separators (U+2028, U+2029: a fake line in a log)
// and the Hangul fillers U+115F, U+1160, U+3164, U+FFA0 - or it is the temporary name of
// an upload still arriving. Empty when fine.
std::optional<std::string> misleading_name_problem(std::string_view name);

// Why a file of this name is not kept: its last extension (any case) is none of the
// documents a scanning device sends - PDF, JPEG (.jpg .jpeg .jpe), TIFF (.tif .tiff), PNG,
// BMP, GIF, XPS (.xps .oxps), .docx .xlsx .pptx, .txt, .csv - and it has one (a dot name,
// ".directory", counts as one). Every other type may run, act when its folder is opened or
// mount as a drive. Empty when kept.
std::optional<std::string> kept_type_problem(std::string_view name);

// The name for a log line: every character misleading_name_problem refuses, and every
// byte that is no UTF-8, written as an escape ("\u2028", "\xFF"), so that nothing in it
// shows as a line break or hides.
std::string shown_name(std::string_view name);

// Why Windows would not store a file of this name as given: reserved device names
// (CON, NUL, COM1, ... also with an extension), characters <>:"/\|?* and controls,
// trailing dots or spaces. Empty when fine. Checked on every platform by the tests;
// the server applies it only on Windows.
std::optional<std::string> windows_name_problem(std::string_view name);

}  // namespace ftp
