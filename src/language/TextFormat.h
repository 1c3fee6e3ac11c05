// Fills the one placeholder of a text that comes from a language file.
//
// Those texts live outside the program, so they are never handed to printf: a
// stray "%s" or "%n" in an edited file must not read or write memory. The
// formatter understands the printf conversions the texts use and prints
// everything else as it stands.
#pragma once

#include <string>
#include <string_view>

namespace tarvelon::language {

// Returns `format` with its first integer conversion (%d %i %u %x %X %o %c,
// with flags "-+ #0", a width, a precision and the length modifiers hh h l ll
// j z t) filled with `value`, converted as printf converts an int argument
// (hh/h narrow to 8/16 bits, l/ll/j/z/t keep 64 bits). "%%" gives "%". Every
// other "%" sequence (a second placeholder, a string conversion, %n, %p, "*"
// widths, widths or precisions above 4096, a lone "%" at the end) is copied
// as text. %c of 0 adds no character. Never fails.
std::string FormatText(std::string_view format, long long value);

// Returns `format` with its first string conversion (%s %S %hs %ls, with the
// flag "-", a width and a precision counted in characters of the UTF-8
// `value`) filled with `value`; the rest as for the integer form.
std::string FormatText(std::string_view format, std::string_view value);

} // namespace tarvelon::language
