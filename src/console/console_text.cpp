#include "console/console_text.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iterator>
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

// The characters of code page 437 that the control bytes 0x00 to 0x1F show,
// as Unicode code points; 0x00 shows nothing, as a blank.
constexpr char16_t cp437_controls[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char16_t cp437_delete = 0x2302;  // the house of 0x7F

// Returns the length of the well-formed UTF-8 sequence that begins at `at`,
// `left` bytes before the end of its text; 0 where none begins there.
std::size_t utf8_sequence_length(const unsigned char* at, std::size_t left) {
    const unsigned char lead = at[0];
    if (lead < 0x80) return 1;
    // The second byte's range shuts out the sequences that are longer than
    // they must be, the surrogates and what lies above 0x10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    if (length == 0 || left < length || at[1] < low || at[1] > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((at[i] & 0xC0) != 0x80) return 0;
    return length;
}

// True when the locale name `name` names the character set UTF-8.
bool names_utf8(const char* name) {
    std::string folded;
    for (const char* p = name; *p != '\0'; ++p) folded.push_back(ascii_lower(*p));
    return folded.find("utf-8") != std::string::npos || folded.find("utf8") != std::string::npos;
}

// Returns the locale name that the environment gives the character set: the
// first of LC_ALL, LC_CTYPE and LANG that is set and not empty; null for none.
const char* locale_name_of_environment() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') return value;
    return nullptr;
}

}  // namespace

bool is_terminal(std::FILE* stream) {
    const int fd = fileno(stream);
    return fd >= 0 && isatty(fd) == 1;
}

bool adopt_locale_character_set() {
    // Only the character set is taken from the environment: numbers keep
    // the C locale's decimal point. A locale that is not installed (a
    // minimal system) cannot be set: then its name says what the terminal
    // speaks.
    if (std::setlocale(LC_CTYPE, "") == nullptr) {
        const char* name = locale_name_of_environment();
        return name != nullptr && names_utf8(name);
    }
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

bool is_utf8(const char* bytes, std::size_t n) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    for (std::size_t left = n, length; left > 0; at += length, left -= length)
        if ((length = utf8_sequence_length(at, left)) == 0) return false;
    return true;
}

char32_t next_utf8_character(const unsigned char*& at) {
    const unsigned char lead = *at++;
    if (lead < 0x80) return lead;
    const int continuations = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t c = lead & (0x3F >> continuations);
    for (int i = 0; i < continuations; ++i) c = c << 6 | (*at++ & 0x3F);
    return c;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        return;
    }
    const int continuations = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    constexpr unsigned char leads[] = {0, 0xC0, 0xE0, 0xF0};
    out.push_back(static_cast<char>(leads[continuations] | c >> (6 * continuations)));
    for (int i = continuations - 1; i >= 0; --i) out.push_back(static_cast<char>(0x80 | (c >> (6 * i) & 0x3F)));
}

char cp437_byte(char32_t c) {
    if (c < 0x80) return static_cast<char>(c);
    for (std::size_t i = 0; i < std::size(cp437_upper); ++i)
        if (cp437_upper[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

void append_control_glyph(std::string& out, unsigned char byte) {
    append_utf8(out, byte == 0x7F ? cp437_delete : cp437_controls[byte & 0x1F]);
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
