// The factory default key map of the virtual keyboard.
//
// The matrix is eight positions a column; positions 0-62 are those the
// program also knows as its built-in map, the rest of the grid's keys, the
// numeric pad and the 18 G-key slots fill the columns after them. Position 0
// is Fn: an entry that names no key, so the program never remaps it.
#include "vkbd/FirmwareModel.h"

namespace tarvelon::vkbd {
namespace {

struct MatrixEntry
{
    std::uint8_t position;
    std::uint8_t kind;
    std::uint8_t a;
    std::uint8_t b;
};

// Modifier bits of a 02 01 m entry.
constexpr std::uint8_t kLCtrl = 0x01, kLShift = 0x02, kLAlt = 0x04, kLWin = 0x08;
constexpr std::uint8_t kRCtrl = 0x10, kRShift = 0x20, kRAlt = 0x40, kRWin = 0x80;

constexpr MatrixEntry Key(std::uint8_t position, std::uint8_t usage)
{
    return {position, 0x02, 0x02, usage};
}
constexpr MatrixEntry Mod(std::uint8_t position, std::uint8_t bit)
{
    return {position, 0x02, 0x01, bit};
}
constexpr MatrixEntry Fn(std::uint8_t position)
{
    return {position, 0x05, 0x00, 0x00};
}
constexpr MatrixEntry GKey(std::uint8_t position, std::uint8_t slot)
{
    return {position, 0x06, 0xA2, slot};
}

constexpr MatrixEntry kMatrix[] = {
    // Column 0: Fn and the keyboard's own function positions.
    Fn(0),
    Fn(1),
    Fn(2),
    Fn(3),
    Fn(4),
    Fn(5),
    // Column 1: Esc ` Tab Caps LShift LCtrl
    Key(8, 0x29),
    Key(9, 0x35),
    Key(10, 0x2B),
    Key(11, 0x39),
    Mod(12, kLShift),
    Mod(13, kLCtrl),
    // Column 2: F1 1 Q A Z LWin
    Key(16, 0x3A),
    Key(17, 0x1E),
    Key(18, 0x14),
    Key(19, 0x04),
    Key(20, 0x1D),
    Mod(21, kLWin),
    // Column 3: F2 2 W S X LAlt
    Key(24, 0x3B),
    Key(25, 0x1F),
    Key(26, 0x1A),
    Key(27, 0x16),
    Key(28, 0x1B),
    Mod(29, kLAlt),
    // Column 4: F3 3 E D C Space PrintScreen
    Key(32, 0x3C),
    Key(33, 0x20),
    Key(34, 0x08),
    Key(35, 0x07),
    Key(36, 0x06),
    Key(37, 0x2C),
    Key(38, 0x46),
    // Column 5: F4 4 R F V RAlt ScrollLock
    Key(40, 0x3D),
    Key(41, 0x21),
    Key(42, 0x15),
    Key(43, 0x09),
    Key(44, 0x19),
    Mod(45, kRAlt),
    Key(46, 0x47),
    // Column 6: F5 5 T G B (stop-macro position) =
    Key(48, 0x3E),
    Key(49, 0x22),
    Key(50, 0x17),
    Key(51, 0x0A),
    Key(52, 0x05),
    {53, 0x05, 0x02, 0x02},
    Key(54, 0x2E),
    // Column 7: F6 6 Y H N App Pause
    Key(56, 0x3F),
    Key(57, 0x23),
    Key(58, 0x1C),
    Key(59, 0x0B),
    Key(60, 0x11),
    Key(61, 0x65),
    Key(62, 0x48),
    // Column 8: F7 7 U J M RCtrl Insert
    Key(64, 0x40),
    Key(65, 0x24),
    Key(66, 0x18),
    Key(67, 0x0D),
    Key(68, 0x10),
    Mod(69, kRCtrl),
    Key(70, 0x49),
    // Column 9: F8 8 I K , RWin Delete
    Key(72, 0x41),
    Key(73, 0x25),
    Key(74, 0x0C),
    Key(75, 0x0E),
    Key(76, 0x36),
    Mod(77, kRWin),
    Key(78, 0x4C),
    // Column 10: F9 9 O L . Left Home
    Key(80, 0x42),
    Key(81, 0x26),
    Key(82, 0x12),
    Key(83, 0x0F),
    Key(84, 0x37),
    Key(85, 0x50),
    Key(86, 0x4A),
    // Column 11: F10 0 P ; / Down End
    Key(88, 0x43),
    Key(89, 0x27),
    Key(90, 0x13),
    Key(91, 0x33),
    Key(92, 0x38),
    Key(93, 0x51),
    Key(94, 0x4D),
    // Column 12: F11 - [ ' RShift Up PageUp
    Key(96, 0x44),
    Key(97, 0x2D),
    Key(98, 0x2F),
    Key(99, 0x34),
    Mod(100, kRShift),
    Key(101, 0x52),
    Key(102, 0x4B),
    // Column 13: F12 Backspace ] \ Enter Right PageDown
    Key(104, 0x45),
    Key(105, 0x2A),
    Key(106, 0x30),
    Key(107, 0x31),
    Key(108, 0x28),
    Key(109, 0x4F),
    Key(110, 0x4E),
    // Columns 14-17: the numeric pad.
    Key(112, 0x53),
    Key(113, 0x5F),
    Key(114, 0x5C),
    Key(115, 0x59),
    Key(116, 0x62), // NumLock 7 4 1 0
    Key(120, 0x54),
    Key(121, 0x60),
    Key(122, 0x5D),
    Key(123, 0x5A), // / 8 5 2
    Key(128, 0x55),
    Key(129, 0x61),
    Key(130, 0x5E),
    Key(131, 0x5B),
    Key(132, 0x63), // * 9 6 3 .
    Key(136, 0x56),
    Key(137, 0x57),
    Key(138, 0x58), // - + Enter
    // The G-key slots 0-17.
    GKey(140, 0),
    GKey(141, 1),
    GKey(142, 2),
    GKey(143, 3),
    GKey(144, 4),
    GKey(145, 5),
    GKey(146, 6),
    GKey(147, 7),
    GKey(148, 8),
    GKey(149, 9),
    GKey(150, 10),
    GKey(151, 11),
    GKey(152, 12),
    GKey(153, 13),
    GKey(154, 14),
    GKey(155, 15),
    GKey(156, 16),
    GKey(157, 17),
};

constexpr std::array<std::uint8_t, kKeyMapSize> BuildMap()
{
    std::array<std::uint8_t, kKeyMapSize> map{};
    for (const MatrixEntry& e : kMatrix) {
        map[e.position * 3u] = e.kind;
        map[e.position * 3u + 1] = e.a;
        map[e.position * 3u + 2] = e.b;
    }
    return map;
}

constexpr std::array<std::uint8_t, kKeyMapSize> kDefaultMap = BuildMap();

} // namespace

const std::array<std::uint8_t, kKeyMapSize>& FactoryDefaultKeyMap()
{
    return kDefaultMap;
}

} // namespace tarvelon::vkbd
