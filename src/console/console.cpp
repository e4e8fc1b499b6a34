#include "console/console.h"

#include "console/console_text.h"
#include "console/messages.h"
#include "files/same_file.h"

void console_open(OutBuffer& console, std::FILE* sink, std::size_t capacity) {
    out_open(console, sink, capacity);
    const bool terminal = sink != nullptr && is_terminal(sink);
    console.utf8_texts = terminal && locale_speaks_utf8();
    console.file_controls = !terminal              ? ControlBytes::as_they_are
                            : console.utf8_texts   ? ControlBytes::cp437_glyphs
                                                   : ControlBytes::question_marks;
}

void say_file_text_slow(OutBuffer& console, const char* bytes, std::size_t n) {
    std::string shown;
    for (const char* p = bytes; p != bytes + n; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (!is_control_byte(byte))
            shown.push_back(*p);
        else if (console.file_controls == ControlBytes::cp437_glyphs)
            append_control_glyph(shown, byte);
        else
            shown.push_back('?');
    }
    out_write(console, shown.data(), shown.size());
}

bool is_console_output(const char* output, std::FILE* out) {
    return output != nullptr && fileno(out) >= 0 && is_same_file(out, output);
}

bool console_close(OutBuffer& console, std::FILE* err) {
    if (out_flush(console)) return true;
    std::fputs(msg_console_lost, err);
    return false;
}

void say_utf8(OutBuffer& console, const char* text) {
    const std::string converted = utf8_from_cp437(text);
    out_write(console, converted.data(), converted.size());
}

void say_vformat(OutBuffer& console, const char* format, std::va_list args) {
    if (!console.utf8_texts) return out_vprintf(console, format, args);
    out_vprintf(console, utf8_from_cp437(format).c_str(), args);
}

void say_format(OutBuffer& console, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    say_vformat(console, format, args);
    va_end(args);
}
