/*
 * Settles how texts are written when a console is attached to its sink, and applies that to each
 * later text. console_open() stores the choice in the Console and the functions that write text
 * read it back, so it has to run before them. A file's text is rebuilt in a string with its
 * control characters replaced, while the program's own texts are converted from code page 437 when
 * the console takes UTF-8. console_close() comes last, as its flush tells whether the output
 * arrived.
 */
#include "console/console.h"

#include "console/console_text.h"
#include "console/messages.h"
#include "files/same_file.h"

void console_open(Console& console, std::FILE* sink, std::size_t capacity, ConsoleUse use) {
    out_open(console.out, sink, capacity);
    // The null test comes first so that a console without a sink counts as no terminal; the
    // locale's character set is then not adopted either.
    const bool terminal = sink != nullptr && is_terminal(sink);
    console.utf8_texts = terminal && adopt_locale_character_set();
    if (use == ConsoleUse::report) {
        console.file_controls = ControlBytes::question_marks;
        console.file_text = console.utf8_texts ? FileText::utf8 : FileText::cp437;
        return;
    }
    // A listing into a pipe gets as_they_are here and below, which keeps say_file_text() on its
    // direct path; a terminal without UTF-8 keeps the bytes but still loses its control bytes.
    console.file_controls = !terminal              ? ControlBytes::as_they_are
                            : console.utf8_texts   ? ControlBytes::cp437_glyphs
                                                   : ControlBytes::question_marks;
    console.file_text = console.utf8_texts ? FileText::utf8 : FileText::as_they_are;
}

namespace {

// Appends the control character `c` as `controls` shows it; only those of
// 0x00 to 0x7F have a character in code page 437.
void append_control(std::string& shown, char32_t c, ControlBytes controls) {
    if (controls == ControlBytes::cp437_glyphs && c < 0x80)
        append_control_glyph(shown, static_cast<unsigned char>(c));
    else
        shown.push_back('?');
}

// Appends the file's text [from, end) to `shown` byte for byte, but for its control bytes.
void append_bytes(std::string& shown, const unsigned char* from, const unsigned char* end, ControlBytes controls) {
    for (const unsigned char* p = from; p != end; ++p) {
        if (is_control_byte(*p))
            append_control(shown, *p, controls);
        else
            shown.push_back(static_cast<char>(*p));
    }
}

// Appends the file's text [from, end) to `shown` character by character, in
// the form `form`: UTF-8 where it is well-formed, else Latin-1, one
// character a byte.
void append_characters(std::string& shown, const unsigned char* from, const unsigned char* end, FileText form,
                       ControlBytes controls) {
    // Decided once for the whole text: the bytes 43 61 66 E9 end in an unfinished sequence, so all
    // four are read as Latin-1 and E9 goes out as C3 A9 in UTF-8 form.
    const bool utf8 = is_utf8(reinterpret_cast<const char*>(from), static_cast<std::size_t>(end - from));
    for (const unsigned char* p = from; p != end;) {
        // Decoding moves p on, so the start is kept to copy the character's own bytes.
        const unsigned char* at = p;
        const char32_t c = utf8 ? next_utf8_character(p) : *p++;
        if (is_control_character(c))
            append_control(shown, c, controls);
        else if (form == FileText::cp437)
            shown.push_back(cp437_byte(c));
        else if (utf8)
            shown.append(reinterpret_cast<const char*>(at), static_cast<std::size_t>(p - at));
        else
            append_utf8(shown, c);
    }
}

}  // namespace

void say_file_text_slow(Console& console, const char* bytes, std::size_t n) {
    const auto* from = reinterpret_cast<const unsigned char*>(bytes);
    std::string shown;
    if (console.file_text == FileText::as_they_are)
        append_bytes(shown, from, from + n, console.file_controls);
    else
        append_characters(shown, from, from + n, console.file_text, console.file_controls);
    out_write(console.out, shown.data(), shown.size());
}

bool is_console_output(const char* output, std::FILE* out) {
    // A stream with no descriptor behind it gives a negative fileno() and matches no path.
    return output != nullptr && fileno(out) >= 0 && is_same_file(out, output);
}

bool console_close(Console& console, std::FILE* err) {
    if (out_flush(console.out)) return true;
    std::fputs(msg_console_lost, err);
    return false;
}

void say_utf8(Console& console, const char* text) {
    const std::string converted = utf8_from_cp437(text);
    out_write(console.out, converted.data(), converted.size());
}

void say_vformat(Console& console, const char* format, std::va_list args) {
    if (!console.utf8_texts) return out_vprintf(console.out, format, args);
    // The converted format is a temporary that lives until this call returns; arguments are not
    // converted here, so own() texts must arrive already converted.
    out_vprintf(console.out, utf8_from_cp437(format).c_str(), args);
}

void say_format(Console& console, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    say_vformat(console, format, args);
    va_end(args);
}
