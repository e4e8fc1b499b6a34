// The console: own texts in UTF-8 on a UTF-8 terminal, and a console that cannot be written.
#include <iconv.h>

#include <cstdio>

#include "app/run.h"
#include "console/console_text.h"
#include "console/messages.h"
#include "console/read_errors.h"
#include "frame/companion.h"
#include "run_harness.h"
#include "wav/wav_messages.h"

using namespace std::string_literals;

namespace {

// Runs `argv` on a new pseudo-terminal with the environment changed by
// `settings`; returns what it printed there, the terminal's carriage
// returns taken out.
std::string on_terminal(const std::vector<std::string>& argv, const std::vector<Setting>& settings) {
    std::string out = terminal_output(argv, settings);
    // A terminal in its usual mode turns each "\n" into "\r\n" on output; without this step the
    // expected texts, which end their lines in "\n" alone, would not match.
    std::erase(out, '\r');
    return out;
}

// Runs `argv` on a new pseudo-terminal with LC_ALL=`locale`.
std::string on_terminal(const std::vector<std::string>& argv, const char* locale) {
    // LC_ALL outranks LC_CTYPE and LANG, so this one setting decides the character set, whatever
    // locale the tests themselves were started in.
    return on_terminal(argv, {{"LC_ALL", locale}});
}

// Returns `text`, in code page 437, in UTF-8 as the C library's iconv converts it.
std::string iconv_utf8(const std::string& text) {
    // iconv_open takes the target first and the source second; swapped, it would convert the other
    // way round.
    iconv_t converter = iconv_open("UTF-8", "CP437");
    if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no iconv from CP437");
    // A character of code page 437 takes at most three bytes in UTF-8, so four bytes for each one
    // leave enough room. The 4 added keep the buffer from being empty for an empty text.
    std::string in = text, out(4 * text.size() + 4, '\0');
    // iconv moves both pointers on and counts both sizes down as it works, so it needs variables
    // of its own here, not the strings themselves.
    char *from = in.data(), *to = out.data();
    std::size_t from_left = in.size(), to_left = out.size();
    const std::size_t done = iconv(converter, &from, &from_left, &to, &to_left);
    // Closed before the result is looked at, so that the throw below does not leave the converter
    // open.
    iconv_close(converter);
    if (done == static_cast<std::size_t>(-1)) throw std::runtime_error("iconv failed");
    // What is left of the room is cut off. For "\x81" the buffer has 8 bytes, two are written,
    // `to_left` ends at 6 and the string keeps 8 - 6 = 2 bytes.
    out.resize(out.size() - to_left);
    return out;
}

// True when `text` is well-formed UTF-8: no byte of code page 437 above 0x7F stands alone.
bool is_utf8(const std::string& text) {
    // The loop header has no step of its own: `i` moves on by a whole sequence at the end of the
    // body, so it stands on a lead byte each time round.
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The length follows from the lead byte. 0 marks a byte that may not lead: 0x80 to 0xBF
        // continue a sequence, 0xC0 and 0xC1 could only begin overlong ones. 0xF0 and above give 0
        // too, so a text with a four-byte character counts as false here; a new message with one
        // would need this line extended.
        const std::size_t length = byte < 0x80 ? 1 : byte >= 0xC2 && byte < 0xE0 ? 2 : byte >= 0xE0 && byte < 0xF0 ? 3 : 0;
        // Checking the end first keeps the loop below inside the text. A lone "\x81", the ü of
        // code page 437, already fails here with length 0.
        if (length == 0 || i + length > text.size()) return false;
        // A continuation byte has the top bits 10. The "\xe1" of code page 437 in "au\xe1"
        // "erhalb" passes as the lead of three bytes, but the "e" behind it gives 0x40 instead of
        // 0x80 and the text is refused.
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// Returns printf's text of `format` and its arguments.
template <typename... Args>
std::string formatted(const char* format, Args... args) {
    // The text must stay below 1024 bytes: snprintf returns the length of the uncut text, and the
    // string is built from that count.
    char text[1024];
    const int n = std::snprintf(text, sizeof text, format, args...);
    return std::string(text, static_cast<std::size_t>(n));
}

// Checks the whole table against an independent one, the C library's, so that a single wrong entry
// shows up as a difference between the two strings.
TEST(ConsoleText, EveryCharacterOfCodePage437IsConvertedAsIconvConvertsIt) {
    std::string every;
    // Starts at 1 because the text is handed over as a C string, which a zero byte would end
    // before its first character.
    for (int c = 1; c < 256; ++c) every.push_back(static_cast<char>(c));
    // iconv takes 0x01-0x1F for control characters, as the program writes them.
    EXPECT_EQ(utf8_from_cp437(every.c_str()), iconv_utf8(every));
    // One pair written out by hand, which holds without iconv: 0xE1 is ß, U+00DF, and so C3 9F in
    // UTF-8.
    EXPECT_EQ(utf8_from_cp437("gro\xe1"), "gro\xc3\x9f");
}

// Tells apart three sources of bytes in one message: the format and arguments wrapped in own(),
// which are converted, and plain arguments such as paths, which must come out byte for byte.
TEST(ConsoleText, SayConvertsTheFormatAndOwnArgumentsButNotTheOthers) {
    const std::string said = captured([](std::FILE* sink) {
                                 Console console;
                                 out_open(console.out, sink, 64);
                                 // Set by hand, since the sink is no terminal from which UTF-8
                                 // could be concluded.
                                 console.utf8_texts = true;
                                 // The file name holds 0x94 and 0xE1, which would become ö and ß
                                 // if it were converted by mistake; the reason at the end is
                                 // wrapped in own() and has to be converted.
                                 say(console, msg_error_at, "F\x94\xe1.mid", std::size_t{7}, own(msg_read_cut_off));
                                 say(console, msg_wav_too_long, "x", 20u);
                                 say(console, "\x84\n");
                                 return out_flush(console.out) ? 0 : 1;
                             }).out;
    // The expected text is put together around the raw file name. Passing the finished line
    // through iconv would convert the name as well and hide the very difference this test is
    // about.
    EXPECT_EQ(said, iconv_utf8("Fehler: '") + "F\x94\xe1.mid" +
                        iconv_utf8(formatted("', Byte 7: %s.\n", msg_read_cut_off) +
                                   formatted(msg_wav_too_long, "x", 20u) + "\x84\n"));
}

// True when `shown` holds the whole lines `lines` one after another.
bool holds_lines(const std::string& shown, const std::string& lines) {
    // The lines have to begin at the start of the output or right behind a line break, so a text
    // that merely ends another line does not count. Their own closing "\n" guards the other end.
    return shown.starts_with(lines) || shown.find("\n" + lines) != std::string::npos;
}

// Every message of every program, as a UTF-8 terminal shows it: each case
// names the lines it is about, whole, and the terminal gets UTF-8 alone.
TEST_F(RunTest, EveryMessageReadsRightOnAUtf8Terminal) {
    // The cases that write to this device expect the message for a full one. Where it cannot be
    // made, they are left out and the others still run.
    const bool devices = make_device("full", 7);
    // In the track bytes, "00 90 3c 40" is a note-on for note 60 after 0 ticks, and "60 80 3c 40"
    // its note-off 0x60 = 96 ticks later.
    write_file("song.mid", midi_file({track(meta(0x03, "Flöte")), track(hex("00 90 3c 40 60 80 3c 40"))}));
    write_file("two.mid", midi_file({track(hex("00 90 3c 40 60 80 3c 40")), track(hex("00 90 3e 40 60 80 3e 40"))}));
    write_file("chord.mid", midi_file({track(hex("00 90 3c 40 00 90 40 40 60 80 3c 40 00 80 40 40"))}));
    // One file for four findings: "60 3c 00" leaves out its status byte and is a note-on with
    // velocity 0, "00 f7 01 00" is an F7 packet of one byte, and the header says type 0. Its one
    // channel gives two tracks when split.
    write_file("format0.mid", header(0, 1) + track(hex("00 90 3c 40 60 3c 00 00 f7 01 00")));
    write_file("cut.mid", header(1, 2) + track(""));
    write_file("text.txt", "hello");
    write_file("short.mid", chunk("MThd", hex("00 01")));
    // The header chunk takes 8 + 6 = 14 bytes, so the chunk that breaks off after its name begins
    // at byte 14, the offset its message gives.
    write_file("past.mid", header(1, 1) + "MTrk");
    // The chunk claims 9 bytes but holds 5: the file ends after 14 + 8 + 5 = 27 bytes, the number
    // the expected notes name.
    write_file("ends.mid", header(1, 1) + chunk("MTrk", hex("00 90 3c 40 60"), 9));
    // The track's data begins at byte 22 with the delta time; the data byte without a status
    // before it is therefore byte 23. In the next file the event is cut off, and the message names
    // byte 22, where that event starts with its delta time.
    write_file("data.mid", midi_file({track(hex("00 3c 40"))}));
    write_file("cutoff.mid", midi_file({track(hex("00 90 3c"))}));
    // The header claims 65534 tracks where one follows. Its notes lie on two channels, so the
    // split file has three tracks: one more than there are channels.
    write_file("many.mid", header(0, 65534) + track(hex("00 91 3c 40 00 92 3c 40")));
    write_file("long-header.mid", chunk("MThd", hex("00 01 00 01 00 60 00 00")) + track(""));
    write_file("big.mid", header(1, 1) + chunk("MTrk", "", 256u << 20));
    // Grows the file to the length its chunk claims without writing 256 MiB of data. The size has
    // to be real, or the programs would report a file that is cut short instead of a lack of
    // memory.
    std::filesystem::resize_file("big.mid", 14 + 8 + (256u << 20));
    std::filesystem::create_directory("folder");
    // L32 lasts 64 - 32 = 32 64ths, so the three notes make 96, one and a half quarters. At the
    // default tempo of 120 that is 0.75 s or 33075 samples, which the program rounds to "0,8 s".
    write_file("t.snd", "K1MN L32CDE");
    // Just over the limit: without an L token each C lasts a quarter, 3 s at tempo 20. 16232 of
    // them make 48696 s or 2147493600 samples, while a WAV file holds at most 2147483629; one note
    // fewer would fit.
    write_file("long.snd", "K1MN " + std::string(16232, 'C'));
    // Each tune goes wrong at its first token, right behind the five bytes of "K1MN ", so that one
    // offset, byte 5, fits them all.
    const struct {
        const char* tune;
        const char* why;
    } bad_tunes[] = {{"K1MN c", "unbekanntes Zeichen"},
                     {"K1MN O", "O, L oder P ohne Zahl"},
                     {"K1MN O99", "Oktave außerhalb von -1 bis 20"},
                     {"K1MN L99", "Länge außerhalb von 1 bis 64"},
                     {"K1MN P99", "Pause außerhalb von 0 bis 64"}};
    const std::string tonvalo = TONVALO_EXE, expand = TONVALO_EXPAND_EXE, wav = TONVALO_WAV_EXE,
                      info = TONVALO_INFO_EXE;
    // One run of a program. The two flags name what the run needs from the machine; a case whose
    // need cannot be met is passed over, not failed.
    struct Case {
        std::vector<std::string> argv;
        std::string lines;  // as the terminal shows them
        bool needs_device = false;
        bool limits_memory = false;
    };
    // The cases run in this order in one folder, so a file written by one is there for those after
    // it. The inputs must survive: runs that name one file as both input and output are expected
    // to be refused.
    std::vector<Case> cases = {
        {{tonvalo}, "TONVALO Version 1.0 - Konverter MIDI nach SND\n\nSyntax: TONVALO -i midifile [options]\n"},
        {{tonvalo}, "  -p maxpause (Maximale Pausenlänge)\n"},
        {{tonvalo}, "  -f spuren   (mit -m: Lücken aus diesen Spuren füllen)\n"},
        {{tonvalo, "x"}, "Fehler: unbekannte Option 'x'\n\nSyntax: TONVALO -i midifile [options]\n"},
        {{tonvalo, "-i", "song.mid", "-p", "99"}, "Fehler: max. Pause ungültig. Gültige Werte 0-64, 65=keine Pause\n"},
        {{tonvalo, "-i", "none.mid"}, "Fehler: kann 'none.mid' nicht öffnen.\n"},
        {{tonvalo, "-i", "song.mid", "-o", "song.mid"}, "Fehler: 'song.mid' ist zugleich die MIDI-Datei.\n"},
        {{tonvalo, "-i", "text.txt"}, "Fehler: 'text.txt' ist keine MIDI-Datei.\n"},
        {{tonvalo, "-i", "format0.mid"}, "Fehler: nur Typ 1 MIDI-Dateien werden unterstützt.\n\n"},
        {{tonvalo, "-i", "cut.mid"}, "Fehler: 'cut.mid' ist unvollständig.\n"},
        {{tonvalo, "-i", "song.mid", "-o", "full"}, "Fehler: kann 'full' nicht schreiben.\n", true},
        {{tonvalo, "-i", "big.mid"}, "Fehler: kein Speicher für 268435456 Bytes in 'big.mid'.\n", false, true},
        {{tonvalo, "-i", "song.mid"}, "Sequence/Track Name\nFlöte\n"},
        {{tonvalo, "-i", "song.mid", "-v"}, "       6 | 46 6c c3 b6 74 65 Flöte\n"},
        {{expand}, "Typ 0 als Typ 1 mit einer Spur je Kanal. Alles andere wird unverändert kopiert.\n"},
        {{expand, "none.mid", "x.mid"}, "Fehler: kann 'none.mid' nicht öffnen: Datei oder Ordner fehlt.\n"},
        {{expand, "folder", "x.mid"}, "Fehler: kann 'folder' nicht lesen: ist ein Ordner.\n"},
        {{expand, "song.mid", "song.mid"}, "Fehler: 'song.mid' ist zugleich die Eingabedatei.\n"},
        {{expand, "song.mid", "full"}, "Fehler: kann 'full' nicht schreiben: kein Platz mehr auf dem Gerät.\n", true},
        {{expand, "big.mid", "x.mid"}, "Fehler: kein Speicher für 'big.mid'.\n", false, true},
        {{expand, "text.txt", "x.mid"}, "Fehler: 'text.txt', Byte 0: keine MIDI-Datei.\n"},
        {{expand, "short.mid", "x.mid"}, "Fehler: 'short.mid', Byte 0: der Kopfchunk ist kürzer als 6 Bytes.\n"},
        {{expand, "past.mid", "x.mid"}, "Fehler: 'past.mid', Byte 14: der Chunk reicht über das Dateiende hinaus.\n"},
        {{expand, "data.mid", "x.mid"}, "Fehler: 'data.mid', Byte 23: Datenbyte ohne laufenden Status.\n"},
        {{expand, "cutoff.mid", "x.mid"},
         "Fehler: 'cutoff.mid', Byte 22: das Ereignis reicht über das Ende des Chunks hinaus.\n"},
        {{expand, "many.mid", "x.mid"}, "many.mid -> x.mid: 0 Statusbytes ergänzt, Typ 0 in 3 Spuren aufgeteilt, "
                                        "Spurenzahl im Kopf 65534 statt 1 berichtigt.\n"},
        {{expand, "ends.mid", "x.mid"},
         "ends.mid -> x.mid: 0 Statusbytes ergänzt.\n"
         "Hinweis: die Datei endet in Spur 0 nach 27 Bytes; die Kopie endet mit dem letzten ganzen Ereignis.\n"},
        {{expand, "format0.mid", "x.mid"}, "format0.mid -> x.mid: 1 Statusbytes ergänzt, 1 Note-ons mit Anschlag 0 "
                                           "als Note-offs, 1 F7-Pakete als SysEx, Typ 0 in 2 Spuren aufgeteilt.\n"},
        {{expand, "long-header.mid", "y.mid"},
         "long-header.mid -> y.mid: 0 Statusbytes ergänzt, Kopfchunk auf 6 Bytes gekürzt.\n"},
        {{info}, "Zeigt, was die MIDI-DATEI (\"-\": die Standardeingabe) enthält: Typ, Tempo und\n"},
        {{info}, "  -x  führt die Befehle jeder MIDI-DATEI aus, eine Datei je Kern zugleich\n"},
        {{info, "none.mid"}, "Fehler: kann 'none.mid' nicht öffnen: Datei oder Ordner fehlt.\n"},
        {{info, "folder"}, "Fehler: kann 'folder' nicht lesen: ist ein Ordner.\n"},
        {{info, "big.mid"}, "Fehler: kein Speicher für 'big.mid'.\n", false, true},
        {{info, "cutoff.mid"}, "Fehler: 'cutoff.mid', Byte 22: das Ereignis reicht über das Ende des Chunks hinaus.\n"},
        {{info, "long-header.mid"}, "Braucht tonvalo-expand: Kopfchunk länger als 6 Bytes\n"},
        {{info, "ends.mid"}, "Braucht tonvalo-expand: die Datei endet in Spur 0 nach 27 Bytes\n"},
        {{info, "format0.mid"},
         "Braucht tonvalo-expand: running status, Note-ons mit Anschlag 0, Typ 0, F7-Pakete\n"},
        {{info, "song.mid"}, "   0  -           0  -                0  -            Flöte\n"},
        {{info, "two.mid"}, "Melodie: Spur 1\nHinweis: Spur 1 klingt nach Begleitung (höchstens 2 Töne).\nAuch möglich: Spur 0\n"},
        {{info, "chord.mid"}, "Hinweis: Spur 0 klingt nach Begleitung (höchstens 2 Töne).\n"},
        {{info, "-x", "two.mid"}, "two.mid: Auch möglich: Spur 0\ntwo.mid: fertig: two.snd, two.wav\n"
                                  "1 Lied: 1 fertig, 0 mit Fehler, 1 mit Hinweis\n"},
        {{info, "-x", "two.mid", "two.mid"}, "two.mid: Fehler: 'two.mid' gehört schon zu 'two.mid'.\n"},
        {{info, "-x", "-j", "0", "two.mid"},
         "Fehler: -j braucht eine Zahl von 1 bis 1000.\n\nSyntax: tonvalo-info [-c] MIDI-DATEI\n"},
        {{wav}, "Ein Pfad - steht für die Standardeingabe oder -ausgabe.\n"},
        {{wav, "-b", "2", "t.snd", "t.wav"},
         "Fehler: Tempo fehlt oder ist ungültig. Gültige Werte 4-1000\n\nSyntax: tonvalo-wav [-b TEMPO] SND-DATEI WAV-DATEI\n"},
        {{wav, "-x", "t.snd", "t.wav"}, "Fehler: unbekannte Option '-x'\n\nSyntax: tonvalo-wav [-b TEMPO] SND-DATEI WAV-DATEI\n"},
        {{wav, "none.snd", "t.wav"}, "Fehler: kann 'none.snd' nicht öffnen: Datei oder Ordner fehlt.\n"},
        {{wav, "folder", "t.wav"}, "Fehler: kann 'folder' nicht lesen: ist ein Ordner.\n"},
        {{wav, "t.snd", "t.snd"}, "Fehler: 't.snd' ist zugleich die SND-Datei.\n"},
        {{wav, "t.snd", "full"}, "Fehler: kann 'full' nicht schreiben: kein Platz mehr auf dem Gerät.\n", true},
        {{wav, "big.mid", "t.wav"}, "Fehler: kein Speicher für 'big.mid'.\n", false, true},
        {{wav, "-b", "20", "long.snd", "t.wav"}, "Fehler: 'long.snd' dauert bei Tempo 20 zu lange für eine WAV-Datei.\n"},
        {{wav, "text.txt", "t.wav"}, "Fehler: 'text.txt', Byte 0: keine SND-Datei, sie beginnt nicht mit 'K1MN '.\n"},
        {{wav, "t.snd", "t.wav"}, "t.snd -> t.wav: 3 Noten, 0,8 s.\n"},
    };
    // Adds a row for each bad tune under a file name of its own, so that a failure names the tune
    // by its number.
    for (std::size_t i = 0; i < std::size(bad_tunes); ++i) {
        const std::string name = "bad" + std::to_string(i) + ".snd";
        write_file(name, bad_tunes[i].tune);
        cases.push_back({{wav, name, "t.wav"}, "Fehler: '" + name + "', Byte 5: " + bad_tunes[i].why + ".\n"});
    }
    for (const Case& c : cases) {
        // The memory limit is left out under the address sanitizer, whose shadow memory needs far
        // more address space than the limit grants.
        if ((c.needs_device && !devices) || (c.limits_memory && TONVALO_UNDER_ASAN)) continue;
        std::vector<std::string> argv = c.argv;
        if (c.limits_memory) {
            // The shell's ulimit counts in KiB: 65536 are 64 MiB, too little for the 256 MiB of
            // big.mid. Set in a shell of its own, the limit does not touch the test process, and
            // exec puts the program in the shell's place.
            std::string line = "ulimit -v 65536; exec";
            // The arguments are joined without quotes, so a case with limited memory may not use
            // blanks or characters special to the shell.
            for (const std::string& arg : c.argv) line += " " + arg;
            argv = {"/bin/sh", "-c", line};
        }
        const std::string shown = on_terminal(argv, "C.UTF-8");
        // Checked over the whole output, not just the expected lines: a text left unconverted
        // elsewhere in it fails the case too.
        EXPECT_TRUE(is_utf8(shown)) << c.argv.back() << ": " << shown;
        EXPECT_TRUE(holds_lines(shown, c.lines)) << c.lines << "is not among what was shown:\n" << shown;
    }
}

// Into a pipe the texts stay in code page 437, whatever the locale says.
TEST_F(RunTest, OwnTextsStayInCodePage437IntoAPipe) {
    write_file("t.snd", "K1MN O99");
    // The assignment applies to the first command alone. Through cat the output is a pipe and not
    // a file, and the shell returns cat's status: 0 is expected although the program itself
    // reports an error.
    const std::string command = "LC_ALL=C.UTF-8 " + std::string(TONVALO_WAV_EXE) + " t.snd t.wav | cat > said.txt";
    EXPECT_EQ(WEXITSTATUS(system(command.c_str())), 0);
    // The literal is split because a hex escape takes in as many hex digits as follow: the "e" of
    // "erhalb" would otherwise become part of it.
    EXPECT_EQ(read_file("said.txt"), "Fehler: 't.snd', Byte 5: Oktave au\xe1" "erhalb von -1 bis 20.\n");
    const std::string listing = "LC_ALL=C.UTF-8 " + std::string(TONVALO_EXE) + " -i t.snd | cat > said.txt";
    EXPECT_EQ(WEXITSTATUS(system(listing.c_str())), 0);
    EXPECT_EQ(read_file("said.txt"), banner + "Fehler: 't.snd' ist keine MIDI-Datei.\n"s);
}

// The path is given in UTF-8 and has to show the same bytes under both locales, while the
// program's own text beside it changes its encoding with the locale.
TEST_F(RunTest, OwnTextsAreUtf8OnAUtf8TerminalAndPathsAsTheyAre) {
    // A file name in UTF-8.
    write_file("Gr\xc3\xb6\xc3\x9f" "e.mid", midi_file({track(meta(0x04, "Flute"))}));
    const std::vector<std::string> listing = {TONVALO_EXE, "-i", "Gr\xc3\xb6\xc3\x9f" "e.mid", "-p", "99"};
    struct Case {
        const char* locale;
        const char* pause_text;  // "ungültig", as the usage error says it
    } cases[] = {{"C.UTF-8", "ung\xc3\xbcltig"}, {"C", "ung\x81ltig"}};
    // The usage error is picked for its umlaut: "ungültig" tells the two encodings apart. The
    // listing that follows is run for the path it prints.
    for (const Case& c : cases) {
        EXPECT_NE(on_terminal(listing, c.locale).find("Fehler: max. Pause "s + c.pause_text), std::string::npos)
            << c.locale;
        const std::string listed = on_terminal({TONVALO_EXE, "-i", "Gr\xc3\xb6\xc3\x9f" "e.mid"}, c.locale);
        EXPECT_NE(listed.find("MIDI-File:     Gr\xc3\xb6\xc3\x9f" "e.mid\n"), std::string::npos) << c.locale;
    }
    // The second event, "60 3c 10", leaves out its status byte. Its velocity is 16, not 0, so the
    // added status byte is the one change reported.
    write_file("in.mid", midi_file({track(hex("00 90 3c 40 60 3c 10"))}));
    EXPECT_EQ(on_terminal({TONVALO_EXPAND_EXE, "in.mid", "out.mid"}, "C.UTF-8"),
              "in.mid -> out.mid: 1 Statusbytes erg\xc3\xa4nzt.\n");
    // tonvalo-info's reasons in UTF-8.
    write_file("long.mid", chunk("MThd", hex("00 01 00 01 00 60 00 00")) + track(hex("00 c0 49")));
    const std::string surveyed = on_terminal({TONVALO_INFO_EXE, "long.mid"}, "C.UTF-8");
    EXPECT_NE(surveyed.find("Braucht tonvalo-expand: Kopfchunk l\xc3\xa4nger als 6 Bytes\n"), std::string::npos)
        << surveyed;
}

// What every program writes into a file, converted by iconv, is what it shows
// on a UTF-8 terminal, line for line: tonvalo-info's report, whose row holds
// two own texts and a name in Latin-1, and a companion's console moved to
// standard error, which is the terminal while the data goes into a pipe.
TEST_F(RunTest, AUtf8TerminalShowsEveryLineThatAFileGetsInCodePage437) {
    // The second track's name holds the Latin-1 bytes 0xFC and 0xF6, which must reach the file as
    // code page 437 and the terminal as UTF-8. The tempo event's 07 a1 20 is 500000 microseconds a
    // quarter, 120 quarters a minute.
    write_file("report.mid",
               midi_file({track(meta(0x03, "Tempo") + meta(0x51, hex("07 a1 20"))),
                          track(meta(0x03, "Lead f\xfcr Fl\xf6te") + hex("00 c0 49 00 90 48 40 60 80 48 40")),
                          track(hex("00 90 30 40 00 91 34 40 60 80 30 40 00 81 34 40"))}));
    write_file("rs.mid", midi_file({track(hex("00 90 3c 40 60 3c 00"))}));
    // In the second line the program's data goes to the pipe, which leaves standard error as its
    // way to the terminal.
    const std::string lines[] = {
        TONVALO_INFO_EXE + " report.mid"s,
        TONVALO_EXPAND_EXE + " rs.mid - | cat > copy.mid"s,
    };
    for (const std::string& line : lines) {
        const std::string shown = on_terminal({"/bin/sh", "-c", line}, "C.UTF-8");
        // The braces make the redirection cover both commands of a pipeline; without them it would
        // apply to the last one, cat, and the program's standard error would still go to the
        // terminal.
        on_terminal({"/bin/sh", "-c", "{ " + line + "; } > said.txt 2>&1"}, "C.UTF-8");
        const std::string said = read_file("said.txt");
        // Two empty outputs would be equal below, so a run that says nothing has to fail here.
        EXPECT_NE(said, "") << line;
        EXPECT_EQ(shown, iconv_utf8(said)) << line;
    }
}

// Covers the loss first within the process, where the status can be compared directly, and then as
// separate processes, where the message on standard error can be read as well.
TEST_F(RunTest, AConsoleThatCannotBeWrittenFailsTheRunWhichStillDoesItsWork) {
    if (!make_device("full", 7)) GTEST_SKIP() << "no device can be made here";
    write_file("song.mid", midi_file({track(""), track(hex("00 90 3c 40 60 80 3c 40"))}));
    for (const char* mode : {"-i", "-v"}) {
        // Opening the device works; it is writing that fails. With a buffered stream the failure
        // may show as late as the flush, so a run has to check that too before it picks its
        // status.
        std::FILE* console = std::fopen("full", "w");
        ASSERT_NE(console, nullptr);
        const char* argv[] = {"tonvalo", "-i", "song.mid", "-o", "song.snd", mode};
        // The argument array has six entries in both rounds; counting five of them drops the last,
        // so "-i" here stands for a plain run without -v.
        const int arguments = std::string(mode) == "-i" ? 5 : 6;
        EXPECT_EQ(run_program(arguments, argv, {console, console}), status_output) << mode;
        std::fclose(console);
        // Note 60 is 12 * (4 + 1) + 0, hence O4 and C, and L1 is a whole quarter: the tune is
        // complete although the console was lost.
        EXPECT_EQ(read_file("song.snd"), "K1MN O4L1C") << mode;
        // Removed so that the second round has to write the tune itself and cannot pass with the
        // file of the first.
        std::filesystem::remove("song.snd");
    }
    // As a process it says so on standard error, the only channel left.
    const std::string command = std::string(TONVALO_EXE) + " -i song.mid > full 2> said.txt";
    EXPECT_EQ(WEXITSTATUS(system(command.c_str())), status_output);
    EXPECT_EQ(read_file("said.txt"), "Fehler: die Ausgabe auf die Konsole ist fehlgeschlagen.\n");
    const std::string expand = std::string(TONVALO_EXPAND_EXE) + " song.mid copy.mid > full 2> said.txt";
    EXPECT_EQ(WEXITSTATUS(system(expand.c_str())), companion_failed);
    EXPECT_EQ(read_file("said.txt"), "Fehler: die Ausgabe auf die Konsole ist fehlgeschlagen.\n");
    // The song needs no change, so a whole copy equals its input byte for byte.
    EXPECT_EQ(read_file("copy.mid"), read_file("song.mid"));
    write_file("tune.snd", "K1MN C");
    const std::string wav = std::string(TONVALO_WAV_EXE) + " tune.snd tune.wav > full 2> said.txt";
    EXPECT_EQ(WEXITSTATUS(system(wav.c_str())), 2);
    EXPECT_EQ(read_file("said.txt"), "Fehler: die Ausgabe auf die Konsole ist fehlgeschlagen.\n");
    EXPECT_TRUE(exists("tune.wav"));
}

// A run that failed keeps its status when its console is lost too: the
// status still says what went wrong, standard error that the console did.
TEST_F(RunTest, AConsoleThatCannotBeWrittenKeepsTheStatusOfAFailure) {
    if (!make_device("full", 7)) GTEST_SKIP() << "no device can be made here";
    write_file("bad.mid", "MThd");
    // The wav command fails on its tempo, 2 being below the slowest of 4, before its paths are
    // looked at; t.snd therefore need not exist.
    const struct {
        std::string command;
        int status;
    } cases[] = {
        {TONVALO_EXE + " -i bad.mid"s, status_not_midi},
        {TONVALO_EXPAND_EXE, companion_usage},
        {TONVALO_WAV_EXE + " -b 2 t.snd t.wav"s, companion_usage},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WEXITSTATUS(system((c.command + " > full 2> said.txt").c_str())), c.status) << c.command;
        EXPECT_EQ(read_file("said.txt"), "Fehler: die Ausgabe auf die Konsole ist fehlgeschlagen.\n") << c.command;
    }
}

}  // namespace

namespace {

// A track name that would drive a terminal: a colour, a window title, a NUL
// byte and a DEL; the copyright a line of its own.
const Bytes hostile_name = "Lead\x1b[31m red\x1b]0;owned\x07\x00!\x7f"s;
const Bytes hostile_song = midi_file({track(meta(0x03, hostile_name) + meta(0x02, "(c)\n2026") + meta(0x01, "\x1b[2J") +
                                            hex("00 90 48 40 60 80 48 40"))});

bool holds_a_control_byte(const std::string& text) {
    // The line break is exempt, because the programs end their own lines with it. One out of a
    // file's text is caught by comparing whole lines instead.
    return std::any_of(text.begin(), text.end(), [](char c) { return c != '\n' && is_control_byte(c); });
}

}  // namespace

// A file's text never drives the terminal: tonvalo shows its control bytes
// as the characters of code page 437 on a UTF-8 terminal, "?" on another,
// and writes them as they stand into a pipe; the companions show "?" anywhere.
TEST_F(RunTest, ControlBytesOfAFilesTextNeverReachATerminal) {
    write_file("song.mid", hostile_song);
    // The glyphs stand in code page 437 at the places of the control bytes: 0x1B is an arrow to
    // the left, 0x07 a bullet, 0x00 a blank and 0x7F a small house.
    const std::string glyphs = "Lead\u2190[31m red\u2190]0;owned\u2022 !\u2302";
    const std::string questioned = "Lead?[31m red?]0;owned?\?!?";
    const std::string listed = on_terminal({TONVALO_EXE, "-i", "song.mid"}, "C.UTF-8");
    EXPECT_NE(listed.find("Sequence/Track Name\n" + glyphs + "\nCopyright\n(c)\u25d92026\n"), std::string::npos) << listed;
    const std::string dumped = on_terminal({TONVALO_EXE, "-i", "song.mid", "-v"}, "C.UTF-8");
    // "7f " is the last byte of the hex column, so the match ties the readable text to the dump's
    // row and not to the listing above.
    EXPECT_NE(dumped.find("7f " + glyphs + "\n"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("1b 5b 32 4a \u2190[2J\n"), std::string::npos) << dumped;
    const std::string on_c_terminal = on_terminal({TONVALO_EXE, "-i", "song.mid"}, "C");
    EXPECT_NE(on_c_terminal.find("\n" + questioned + "\n"), std::string::npos) << on_c_terminal;
    for (const std::string& shown : {listed, dumped, on_c_terminal}) EXPECT_FALSE(holds_a_control_byte(shown)) << shown;

    // Into a pipe the name must come through with its control bytes, the zero byte included;
    // tonvalo-info, checked next, puts "?" there even in a file.
    ASSERT_EQ(WEXITSTATUS(system((TONVALO_EXE + " -i song.mid -v | cat > dump.txt"s).c_str())), 0);
    EXPECT_NE(read_file("dump.txt").find("7f " + hostile_name + "\n"), std::string::npos);
    ASSERT_EQ(WEXITSTATUS(system((TONVALO_INFO_EXE + " song.mid > report.txt"s).c_str())), 0);
    const std::string report = read_file("report.txt");
    EXPECT_NE(report.find("  " + questioned + "\n"), std::string::npos) << report;
    EXPECT_FALSE(holds_a_control_byte(report)) << report;
    // The pipeline's status is grep's: 0 means that a whole line reads exactly so, and a script
    // can still find it despite the name in the table.
    EXPECT_EQ(WEXITSTATUS(system((TONVALO_INFO_EXE + " song.mid | grep -q '^Melodie: Spur 0$'"s).c_str())), 0);
    const std::string surveyed = on_terminal({TONVALO_INFO_EXE, "song.mid"}, "C.UTF-8");
    EXPECT_NE(surveyed.find("  " + questioned + "\n"), std::string::npos) << surveyed;
}

// A locale that is not installed, as on a minimal system, cannot be set:
// its name then says whether the terminal speaks UTF-8.
TEST_F(RunTest, AUtf8LocaleThatIsNotInstalledIsFoundByItsName) {
    write_file("song.mid", midi_file({track("")}));
    const std::vector<std::string> bad_pause = {TONVALO_EXE, "-i", "song.mid", "-p", "99"};
    const std::string utf8 = "ung\xc3\xbcltig", cp437 = "ung\x81ltig";
    // LC_ALL outranks LC_CTYPE, which outranks LANG, and an empty value counts as not set. In the
    // third case LC_CTYPE therefore decides against LANG, in the fourth LC_ALL does. The spellings
    // differ on purpose: letter case, the hyphen and a suffix such as "@euro" must not matter.
    const struct {
        std::vector<Setting> settings;
        const std::string& shown;
    } cases[] = {
        {{{"LC_ALL", "de_DE.UTF-8"}}, utf8},
        {{{"LC_ALL", nullptr}, {"LC_CTYPE", nullptr}, {"LANG", "de_DE.utf8"}}, utf8},
        {{{"LC_ALL", ""}, {"LC_CTYPE", "de_AT.Utf-8@euro"}, {"LANG", "de_DE.ISO-8859-1"}}, utf8},
        {{{"LC_ALL", "de_DE.ISO-8859-1"}, {"LANG", "de_DE.UTF-8"}}, cp437},
        {{{"LC_ALL", nullptr}, {"LC_CTYPE", nullptr}, {"LANG", nullptr}}, cp437},
    };
    for (const auto& c : cases) {
        const std::string shown = on_terminal(bad_pause, c.settings);
        EXPECT_NE(shown.find("Fehler: max. Pause " + c.shown), std::string::npos)
            << c.settings.front().first << "=" << (c.settings.back().second ? c.settings.back().second : "") << shown;
    }
}

namespace {

// A text of a file, and how the programs show it.
struct NameCase {
    const char* what;
    Bytes name;
    std::string on_terminal;  // by tonvalo on a UTF-8 terminal
    // Empty stands for "the same as on_terminal", which the test fills in; it is set where tonvalo
    // shows a glyph and tonvalo-info a "?".
    std::string in_report;    // by tonvalo-info there, where it differs: control characters as "?"
    std::string into_pipe;    // by tonvalo-info into a pipe, in code page 437
};

// In the fourth case C3 B6 alone would be a valid ö, but 0xDF followed by "e" is not, so the whole
// name is read as Latin-1: Ã, ¶, ß. Code page 437 lacks Ã and has ¶ only at the control byte 0x14,
// hence two "?". The last two cases hold U+009B, the one-character form of ESC and "[", once as a
// bare byte and once in UTF-8.
const NameCase name_cases[] = {
    {"Latin-1", "F\xfcr Elise", "F\xc3\xbcr Elise", "", "F\x81r Elise"},
    {"Latin-1 that code page 437 lacks in part", "(c) \xa9 2004 Stra\xdf" "e \xbd",
     "(c) \xc2\xa9 2004 Stra\xc3\x9f" "e \xc2\xbd", "", "(c) ? 2004 Stra\xe1" "e \xab"},
    {"UTF-8", "Pr\xc3\xa4ludium \xe2\x82\xac \xf0\x9f\x8e\xb5", "Pr\xc3\xa4ludium \xe2\x82\xac \xf0\x9f\x8e\xb5", "",
     "Pr\x84ludium ? ?"},
    {"a byte that ends no UTF-8 sequence is Latin-1", "Gr\xc3\xb6\xdf" "e", "Gr\xc3\x83\xc2\xb6\xc3\x9f" "e", "",
     "Gr??\xe1" "e"},
    {"control bytes", "a\x1b[2Jb\x7f", "a\u2190[2Jb\u2302", "a?[2Jb?", "a?[2Jb?"},
    {"a control character of Latin-1", "x\x9b" "31my", "x?31my", "", "x?31my"},
    {"a control character in UTF-8", "x\xc2\x9b" "31my", "x?31my", "", "x?31my"},
};

// GoogleTest finds this function by the type of its argument and prints the case by its
// description instead of the object's bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

// Joins the folder and helpers of RunTest with the parameter, so that a name case runs as a test
// of its own.
class FilesText : public RunTest, public ::testing::WithParamInterface<NameCase> {};

// A track's name as tonvalo lists it and dumps it and as tonvalo-info shows
// it in its table: on a UTF-8 terminal in UTF-8, read as UTF-8 where it is
// well-formed and else as Latin-1, its control characters never reaching
// the terminal; into a pipe, tonvalo's bytes as the file holds them and
// tonvalo-info's in code page 437, one character set with its own texts.
TEST_P(FilesText, ReadsRightOnAUtf8TerminalAndIntoAPipe) {
    const NameCase& c = GetParam();
    write_file("song.mid", midi_file({track(meta(0x03, c.name) + hex("00 90 48 40 60 80 48 40"))}));
    const std::string in_report = c.in_report.empty() ? c.on_terminal : c.in_report;
    const std::string listed = on_terminal({TONVALO_EXE, "-i", "song.mid"}, "C.UTF-8");
    EXPECT_NE(listed.find("Sequence/Track Name\n" + c.on_terminal + "\n"), std::string::npos) << listed;
    const std::string dumped = on_terminal({TONVALO_EXE, "-i", "song.mid", "-v"}, "C.UTF-8");
    EXPECT_NE(dumped.find(" " + c.on_terminal + "\n"), std::string::npos) << dumped;
    const std::string surveyed = on_terminal({TONVALO_INFO_EXE, "song.mid"}, "C.UTF-8");
    EXPECT_NE(surveyed.find("  " + in_report + "\n"), std::string::npos) << surveyed;
    for (const std::string& shown : {listed, dumped, surveyed}) EXPECT_FALSE(holds_a_control_byte(shown)) << shown;

    ASSERT_EQ(WEXITSTATUS(system((TONVALO_EXE + " -i song.mid -v | cat > dump.txt"s).c_str())), 0);
    // Compared with the bytes put into the file, not with a shown form: tonvalo does not convert a
    // file's text on its way into a pipe.
    EXPECT_NE(read_file("dump.txt").find(" " + c.name + "\n"), std::string::npos);
    ASSERT_EQ(WEXITSTATUS(system((TONVALO_INFO_EXE + " song.mid | cat > report.txt"s).c_str())), 0);
    EXPECT_NE(read_file("report.txt").find("  " + c.into_pipe + "\n"), std::string::npos) << read_file("report.txt");
    // A terminal that does not speak UTF-8 takes tonvalo-info's code page 437 too.
    const std::string on_c_terminal = on_terminal({TONVALO_INFO_EXE, "song.mid"}, "C");
    EXPECT_NE(on_c_terminal.find("  " + c.into_pipe + "\n"), std::string::npos) << on_c_terminal;
}

// Without this line the parameterised test above would have no cases to run with.
INSTANTIATE_TEST_SUITE_P(Names, FilesText, ::testing::ValuesIn(name_cases));

}  // namespace
