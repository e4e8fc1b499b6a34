/*
 * Converts code page 437 text to UTF-8 and decides whether a stream should get it. Bytes below
 * 0x80 are copied as they are; the others are looked up in a table and written as two or three
 * bytes. The conversion itself does not look at the terminal, so callers ask speaks_utf8 first.
 */
#include "console/console_text.h"

#include <clocale>
#include <cstdarg>
#include <cstring>
#include <langinfo.h>
#include <unistd.h>

namespace {

// The characters 0x80 to 0xFF of code page 437, as Unicode code points.
constexpr char16_t cp437_upper[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC,
    0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310,
    0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,
    0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF,
    0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2,
    0x25A0, 0x00A0,
};

// Appends code point `c` (below 0x10000) in UTF-8.
void append_utf8(std::string& out, char16_t c) {
    // The table's lowest code point is 0x00A0, so the one-byte form is not needed. 0x00FC (ü)
    // becomes C3 BC.
    if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
    } else {
        // Three bytes reach up to 0xFFFF, which covers char16_t: 0x2500 becomes E2 94 80.
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

}  // namespace

bool speaks_utf8(std::FILE* stream) {
    const int fd = fileno(stream);
    // A pipe or a file keeps the code page 437 bytes whatever the locale says.
    if (fd < 0 || isatty(fd) != 1) return false;
    // Only the character set is taken from the environment: numbers keep
    // the C locale's decimal point.
    std::setlocale(LC_CTYPE, "");
    // nl_langinfo reads the locale in force, which is "C" until setlocale is called, so the order
    // matters.
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

std::string utf8_from_cp437(const char* text) {
    std::string out;
    // Read as unsigned: where char is signed, byte 0x81 would be negative and pass for ASCII. Here
    // it gives table index 1.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0'; ++p) {
        if (*p < 0x80)
            out.push_back(static_cast<char>(*p));
        else
            append_utf8(out, cp437_upper[*p - 0x80]);
    }
    return out;
}

void own_printf(const Console& console, const char* format, ...) {
    const std::string converted = console.utf8 ? utf8_from_cp437(format) : std::string();
    std::va_list args;
    va_start(args, format);
    std::vfprintf(console.stream, console.utf8 ? converted.c_str() : format, args);
    va_end(args);
}

void report_console_failure() {
    static constexpr char text[] = "Fehler: die Ausgabe auf die Konsole ist fehlgeschlagen.\n";
    std::fputs(text, stderr);
}

bool console_written(std::FILE* console) {
    // The flush can succeed although an earlier write failed; the stream's error indicator still
    // remembers that.
    const bool written = std::fflush(console) == 0 && std::ferror(console) == 0;
    if (!written) report_console_failure();
    return written;
}
