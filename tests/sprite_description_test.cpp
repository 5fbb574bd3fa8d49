// Sprite descriptions: what is written reads back to the same description,
// in the shape a person reads; every mistake is answered with its line and
// what is wrong there; sprite sheets of pixel-art editors read into the same
// description, their tags into cycles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/animation/sprite_description.h"
#include "tests/support/temp_folder.h"

namespace vorlent {
namespace {

// Everything but the lines, which tell where the frames stood in the text.
void ExpectSameDescription(const SpriteDescription& actual, const SpriteDescription& expected) {
    // The loop below indexes both lists with the same f, so a different count has to end the
    // comparison here. ASSERT leaves only this helper; the calling test goes on with its next
    // statement.
    ASSERT_EQ(actual.frames.size(), expected.frames.size());
    for (std::size_t f = 0; f < expected.frames.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const DescribedFrame& a = actual.frames[f];
        const DescribedFrame& e = expected.frames[f];
        EXPECT_EQ(a.picture, e.picture);
        // Whether there is an area is compared on its own, so that one missing on either side is a
        // failure of its own; the areas themselves are read only where both optionals hold one.
        EXPECT_EQ(a.area.has_value(), e.area.has_value());
        if (a.area && e.area) {
            EXPECT_TRUE(*a.area == *e.area);
        }
        EXPECT_EQ(a.centreX, e.centreX);
        EXPECT_EQ(a.centreY, e.centreY);
    }
    EXPECT_EQ(actual.cycles, expected.cycles);
}

// The area stays unset and the line keeps its default; a test that wants a cut from a larger
// picture sets the area on the result.
DescribedFrame Frame(const std::string& picture, std::int16_t x, std::int16_t y) {
    DescribedFrame frame;
    frame.picture = picture;
    frame.centreX = x;
    frame.centreY = y;
    return frame;
}

// Frames of every kind, centres at both ends of their range, a frame in
// several cycles and several times in one, an empty cycle, and names with
// what JSON must escape and what it need not.
TEST(SpriteDescription, WrittenDescriptionReadsBackToItself) {
    SpriteDescription description;
    // The next frame takes the same two limits the other way round, so each coordinate is written
    // and read at both ends of 16 bits.
    description.frames.push_back(Frame("walk-0.png", -32768, 32767));
    // The quotes, the backslash and the newline must be escaped in JSON. The two-byte and
    // four-byte UTF-8 characters and 0x7F may stand as they are.
    description.frames.push_back(Frame("L\xC3\xA4ufer/\"1\"\\\n\x7F \xF0\x9F\x90\x88.png", 32767, -32768));
    description.frames.push_back(Frame("", 0, 0));
    DescribedFrame cut = Frame("sheet.png", -1, 1);
    // The right edge is 4294901760 + 65535 = 4294967295, the last that fits 32 bits; one more is
    // refused, as the tests of mistakes below show.
    cut.area = PictureArea{4294967295u - 65535u, 7, 65535, 1};
    description.frames.push_back(cut);
    description.cycles = {{0, 1, 1, 0, 3}, {}, {2}, {3, 0, 0, 0}};

    const std::string text = WriteSpriteDescription(description);
    const SpriteDescription back = ReadSpriteDescription(text);
    ExpectSameDescription(back, description);
    // A frame a line, from the third.
    for (std::size_t f = 0; f < back.frames.size(); ++f) EXPECT_EQ(back.frames[f].line, static_cast<int>(3 + f));
    // The frames read back carry line numbers that the ones built by hand never had, so equal text
    // also shows that the writer does not let them into its output.
    EXPECT_EQ(WriteSpriteDescription(back), text);
}

TEST(SpriteDescription, WritesTheShapeAPersonReads) {
    SpriteDescription description;
    // Each frame has a different set of keys: the second alone gets an area, and the third has an
    // empty picture. The text expected below leaves out the key for an empty picture or an unset
    // area, but writes the centre even at 0, 0.
    description.frames = {Frame("walk-0.png", 12, 40), Frame("walk-1.png", -3, 7), Frame("", 0, 0)};
    description.frames[1].area = PictureArea{32, 0, 16, 48};
    description.cycles = {{0, 1, 1, 0}, {2}, {}};
    EXPECT_EQ(WriteSpriteDescription(description),
              "{\n"
              "  \"frames\": [\n"
              "    { \"picture\": \"walk-0.png\", \"centre\": [12, 40] },\n"
              "    { \"picture\": \"walk-1.png\", \"area\": [32, 0, 16, 48], \"centre\": [-3, 7] },\n"
              "    { \"centre\": [0, 0] }\n"
              "  ],\n"
              "  \"cycles\": [\n"
              "    [0, 1, 1, 0],\n"
              "    [2],\n"
              "    []\n"
              "  ]\n"
              "}\n");

    const std::string empty = WriteSpriteDescription(SpriteDescription{});
    // An empty list closes on the line of its key, unlike the filled ones above, which give each
    // entry a line.
    EXPECT_EQ(empty, "{\n  \"frames\": [],\n  \"cycles\": []\n}\n");
    ExpectSameDescription(ReadSpriteDescription(empty), SpriteDescription{});
}

// What the writer cannot write so that it reads back is refused with the
// line it would have stood on.
TEST(SpriteDescription, RefusesToWriteWhatCannotBeReadBack) {
    // Gives the line named by the refusal, or 0 when the description was written after all. Lines
    // count from 1, so 0 can't be mistaken for one.
    const auto refusedLine = [](const SpriteDescription& description) {
        try {
            WriteSpriteDescription(description);
        } catch (const EDescriptionError& e) {
            return e.Line();
        }
        return 0;
    };
    SpriteDescription description;
    description.frames = {Frame("a.png", 0, 0), Frame("b\xC3(.png", 0, 0)};
    EXPECT_EQ(refusedLine(description), 4);
    // The length is given because a string made from the literal alone would end at the NUL: b,
    // NUL, the dot and three letters make 6.
    description.frames[1].picture = std::string("b\0.png", 6);
    EXPECT_EQ(refusedLine(description), 4);
    description.frames[1].picture = "\xED\xA0\x80.png";  // a surrogate, which UTF-8 never holds
    EXPECT_EQ(refusedLine(description), 4);
    description.frames[1].picture = "b.png";
    description.cycles = {{0, 1}, {1, 2}};
    EXPECT_EQ(refusedLine(description), 8);
    description.cycles = {};
    description.frames[0].area = PictureArea{0, 0, 0, 5};
    EXPECT_EQ(refusedLine(description), 3);
    // One pixel wide, yet 4294967295 + 1 = 4294967296 no longer fits 32 bits.
    description.frames[0].area = PictureArea{4294967295u, 0, 1, 1};
    EXPECT_EQ(refusedLine(description), 3);
}

// As a person may write it: a byte order mark, CRLF line ends, the keys in
// another order, a frame over several lines, no centre.
TEST(SpriteDescription, ReadsWhatAPersonWrites) {
    // The cycles name frames 0 and 1 before the text has shown a frame, so checking the numbers
    // against the frame count must not depend on the order of the keys.
    const std::string text =
        "\xEF\xBB\xBF{\r\n"
        "  \"cycles\": [[1, 0], [0]],\r\n"
        "  \"frames\": [\r\n"
        "    {\"picture\": \"a b.png\"},\r\n"
        "\r\n"
        "    {\r\n"
        "      \"centre\": [ -5 , 6 ],\r\n"
        "      \"picture\": \"sub/\\u00e4.png\"\r\n"
        "    }\r\n"
        "  ]\r\n"
        "}";
    const SpriteDescription read = ReadSpriteDescription(text);
    SpriteDescription expected;
    expected.frames = {Frame("a b.png", 0, 0), Frame("sub/\xC3\xA4.png", -5, 6)};
    expected.cycles = {{1, 0}, {0}};
    ExpectSameDescription(read, expected);
    ASSERT_EQ(read.frames.size(), 2u);
    EXPECT_EQ(read.frames[0].line, 4);
    EXPECT_EQ(read.frames[1].line, 6);
}

// One text that must be refused. The line has to match exactly, while the message and the cause
// need only contain the given parts, so the wording around them can change without touching the
// table.
struct Mistake {
    const char* name;
    std::string text;
    int line;
    std::string shown;  // a part of the German message
    std::string cause;  // a part of the English cause
};

// A description of `frames` frames, a line each from line 3, and then
// `cycles` as written.
std::string Described(std::size_t frames, const std::string& cycles) {
    std::string text = "{\n  \"frames\": [\n";
    for (std::size_t f = 0; f < frames; ++f) text += f + 1 < frames ? "    {},\n" : "    {}\n";
    return text + "  ],\n  \"cycles\": " + cycles + "\n}\n";
}

// A description whose only frame is `frame`, written on line 3.
std::string OneFrame(const std::string& frame) {
    return "{\n  \"frames\": [\n    " + frame + "\n  ],\n  \"cycles\": [[0]]\n}\n";
}

// A sheet of two frames (lines 4 and 5) and one tag (line 9), each as given.
std::string Sheet(const std::string& secondFrame, const std::string& tag, const std::string& image = "\"s.png\"") {
    return "{\n"
           "  \"frames\": [\n"
           "    {\"frame\": {\"x\": 0, \"y\": 0, \"w\": 8, \"h\": 8}},\n"
           "    " +
           secondFrame +
           "\n"
           "  ],\n"
           "  \"meta\": {\n"
           "    \"image\": " +
           image +
           ",\n"
           "    \"frameTags\": [\n"
           "      " +
           tag +
           "\n"
           "    ]\n"
           "  }\n"
           "}\n";
}

// Begins at x = 8, where the first frame of Sheet() ends. With the tag below, which spans both
// frames, it serves the rows whose mistake lies elsewhere.
const std::string kGoodFrame = "{\"frame\": {\"x\": 8, \"y\": 0, \"w\": 8, \"h\": 8}}";
const std::string kGoodTag = "{\"from\": 0, \"to\": 1}";

// A list of zeros, valid wherever there is at least one frame. It opens with a line break, so
// number i, counted from 0, stands i + 1 lines below the text before it: a count of 2 gives
// "\n[0,\n0]". The count must be at least 1, since the opening bracket comes with the first
// number.
std::string ManyNumbers(std::size_t count) {
    std::string numbers;
    for (std::size_t i = 0; i < count; ++i) numbers += i == 0 ? "\n[0" : ",\n0";
    return numbers + "]";
}

std::string ManyCycles(std::size_t count) {
    std::string cycles = "[";
    for (std::size_t i = 0; i < count; ++i) cycles += i == 0 ? "\n[]" : ",\n[]";
    return cycles + "]";
}

// A sheet of `frames` frames and `tags` tags, each on a line of its own:
// the frames from line 2, the tags from the line after the frames' last
// line + 2.
std::string ManyInASheet(std::size_t frames, std::size_t tags) {
    std::string text = "{\"frames\": [";
    for (std::size_t f = 0; f < frames; ++f) {
        text += f == 0 ? "\n" : ",\n";
        text += "{\"frame\": {\"x\": 0, \"y\": 0, \"w\": 1, \"h\": 1}}";
    }
    text += "],\n\"meta\": {\"image\": \"s.png\", \"frameTags\": [";
    for (std::size_t t = 0; t < tags; ++t)
        text += t == 0 ? "\n{\"from\": 0, \"to\": 0}" : ",\n{\"from\": 0, \"to\": 0}";
    return text + "]}}";
}

TEST(SpriteDescription, AnswersEveryMistakeWithItsLine) {
    // The rows also fix which line is blamed. A missing key is reported where its object opens, an
    // unknown or repeated key where that key stands, and a bad number at the number. A list that
    // is too long is reported at the first entry too many, and a centre that is too short at its
    // closing bracket. Text cut off after a line break counts as ending on the line before it, so
    // "CutShort" gives 2 and not 3.
    const std::vector<Mistake> mistakes = {
        {"CommaMissing", "{\n  \"frames\": []\n  \"cycles\": []\n}", 3, "kein gültiges JSON", "unexpected string"},
        {"CutShort", "{\n  \"frames\": [\n", 2, "kein gültiges JSON", "end of input"},
        {"NotUtf8", "{\n\"frames\": [{\"picture\": \"\xC3(\"}]}", 2, "kein gültiges JSON", "UTF-8"},
        {"Empty", "", 1, "kein gültiges JSON", "end of input"},
        {"TrailingText", "{\"frames\": [], \"cycles\": []}\nx", 2, "kein gültiges JSON", "literal"},
        {"NumberOverflow", OneFrame("{\"centre\": [1e999, 0]}"), 3, "kein gültiges JSON", "overflow"},
        {"NotAnObject", "\n[]", 2, "muss ein Objekt", "JSON object"},
        {"FramesMissing", "\n\n{\"cycles\": []}", 3, "\"frames\" fehlt", "missing"},
        {"CyclesMissing", "{\n\"frames\": []}", 1, "\"cycles\" fehlt", "missing"},
        {"FramesNotAList", "{\n\"frames\": {},\n\"cycles\": []}", 2, "\"frames\" muss eine Liste", "array"},
        {"CyclesNotAList", "{\"frames\": [],\n\"cycles\": 0}", 2, "\"cycles\" muss eine Liste", "array"},
        {"UnknownKey", OneFrame("{\"centr\": [0, 0]}"), 3, "unbekannter Schlüssel \"centr\"", "\"centre\""},
        {"UnknownTopKey", "{\"frames\": [],\n\"cycles\": [],\n\"cycle\": []}", 3, "unbekannter Schlüssel", "unknown"},
        {"KeyTwice", OneFrame("{\"centre\": [0, 0],\n \"centre\": [1, 1]}"), 4, "zweimal", "twice"},
        {"FrameNotAnObject", OneFrame("\"walk.png\""), 3, "ein Bild muss ein Objekt", "object"},
        {"CycleNotAList", Described(1, "[\n0]"), 6, "ein Zyklus muss eine Liste", "array"},
        {"FrameNumberBeyond", Described(10, "[[0,\n 12]]"), 15, "Bildnummer 12 gibt es nicht",
         "frame number 12 is beyond the 10 frames"},
        {"FrameNumberBeyondNone", Described(0, "[[0]]"), 4, "Bildnummer 0 gibt es nicht", "there are none"},
        {"FrameNumberNegative", Described(2, "[[0],\n[-1]]"), 7, "Bildnummer -1 gibt es nicht", "negative"},
        {"FrameNumberFraction", Described(2, "[[1.0]]"), 6, "ganze Zahl ab 0", "integer"},
        {"FrameNumberText", Described(2, "[[\"1\"]]"), 6, "ganze Zahl ab 0", "integer"},
        {"FrameNumberHuge", Described(2, "[[18446744073709551615]]"), 6, "Bildnummer 18446744073709551615", "beyond"},
        {"CentreTooFarRight", OneFrame("{\"centre\": [32768, 0]}"), 3, "-32768 bis 32767", "two integers"},
        {"CentreTooFarUp", OneFrame("{\"centre\":\n[0,\n-32769]}"), 5, "-32768 bis 32767", "two integers"},
        {"CentreOfThree", OneFrame("{\"centre\": [0, 0,\n 0]}"), 4, "\"centre\" muss [x, y] sein", "[x, y]"},
        {"CentreOfOne", OneFrame("{\"centre\": [0\n]}"), 4, "\"centre\" muss [x, y] sein", "[x, y]"},
        {"CentreOfText", OneFrame("{\"centre\": \"0, 0\"}"), 3, "\"centre\" muss [x, y] sein", "[x, y]"},
        {"CentreFraction", OneFrame("{\"centre\": [0.5, 0]}"), 3, "\"centre\" muss [x, y] sein", "[x, y]"},
        {"PictureEmpty", OneFrame("{\"picture\": \"\"}"), 3, "ist leer", "empty"},
        {"PictureNotText", OneFrame("{\"picture\": 7}"), 3, "\"picture\" muss ein Text", "string"},
        {"PictureWithNul", OneFrame("{\"picture\": \"a\\u0000.png\"}"), 3, "Nullzeichen", "NUL"},
        {"AreaNoWidth", OneFrame("{\"picture\": \"s.png\", \"area\": [0, 0, 0, 1]}"), 3, "\"area\" muss", "width"},
        {"AreaTooWide", OneFrame("{\"picture\": \"s.png\", \"area\": [0, 0, 65536, 1]}"), 3, "\"area\"", "65535"},
        {"AreaBeyond32Bits", OneFrame("{\"picture\": \"s.png\", \"area\": [4294967295, 0, 1, 1]}"), 3, "\"area\"",
         "4294967296"},
        {"AreaOfThree", OneFrame("{\"area\": [0, 0, 1]}"), 3, "\"area\" muss [x, y, Breite, Höhe]", "[x, y"},
        {"TooManyFrames", Described(65536, "[]"), 3 + 65535, "mehr als 65535 Bilder", "65535 frames"},
        {"TooManyCycles", Described(1, ManyCycles(256)), 5 + 256, "mehr als 255 Zyklen", "255 cycles"},
        {"CycleTooLong", Described(1, "[" + ManyNumbers(65536) + "]"), 5 + 65536,
         "ein Zyklus mit mehr als 65535 Bildnummern", "65535 frame numbers"},
        {"CrLfLines", "{\r\n\"frames\": [],\r\n\"cycles\": [[0]]\r\n}", 3, "Bildnummer 0", "there are none"},
        // Sprite sheets.
        {"SheetRotated", Sheet("{\"frame\": {\"x\": 8, \"y\": 0, \"w\": 8, \"h\": 8},\n\"rotated\": true}", kGoodTag),
         5, "gedrehte Bilder", "rotat"},
        {"SheetRotatedNotBoolean",
         Sheet("{\"frame\": {\"x\": 8, \"y\": 0, \"w\": 8, \"h\": 8}, \"rotated\": 1}", kGoodTag), 4,
         "\"rotated\" muss true oder false sein", "true or false"},
        {"SheetFrameMissing", Sheet("{\"filename\": \"a\"}", kGoodTag), 4, "\"frame\" fehlt", "missing"},
        {"SheetFrameWidthMissing", Sheet("{\"frame\": {\"x\": 8, \"y\": 0,\n\"h\": 8}}", kGoodTag), 4, "\"w\" fehlt",
         "missing"},
        {"SheetFrameNegative", Sheet("{\"frame\": {\"x\": -8, \"y\": 0, \"w\": 8, \"h\": 8}}", kGoodTag), 4,
         "\"x\" muss eine ganze Zahl von 0 bis 4294967295 sein", "integer"},
        {"SheetFrameNotAnObject", Sheet("[]", kGoodTag), 4, "ein Bild muss ein Objekt", "object"},
        {"SheetOffsetTooFar",
         Sheet("{\"frame\": {\"x\": 8, \"y\": 0, \"w\": 8, \"h\": 8},\n\"spriteSourceSize\": {\"x\": 0, \"y\": 32769}}",
               kGoodTag),
         5, "\"y\" muss eine ganze Zahl von -32767 bis 32768 sein", "integer"},
        {"SheetImageMissing", "{\"frames\": [],\n\"meta\": {\n\"size\": {}}}", 2, "\"image\" fehlt", "missing"},
        {"SheetImageEmpty", Sheet(kGoodFrame, kGoodTag, "\"\""), 7, "ist leer", "empty"},
        {"SheetMetaNotAnObject", "{\"frames\": [],\n\"meta\": \"s.png\"}", 2, "\"meta\" muss ein Objekt", "object"},
        {"SheetFramesOfText", "{\"frames\":\n\"x\", \"meta\": {\"image\": \"s.png\"}}", 2,
         "\"frames\" muss eine Liste [ ] oder ein Objekt", "array or an object"},
        {"SheetTagBeyond", Sheet(kGoodFrame, "{\"from\": 0,\n\"to\": 2}"), 10, "Bildnummer 2 gibt es nicht",
         "the 2 frames"},
        {"SheetTagBackwards", Sheet(kGoodFrame, "{\"from\": 1, \"to\": 0}"), 9, "\"from\" liegt hinter \"to\"",
         "after"},
        {"SheetTagDirection", Sheet(kGoodFrame, "{\"from\": 0, \"to\": 1,\n\"direction\": \"sideways\"}"), 10,
         "unbekannte Richtung \"sideways\"", "pingpong"},
        {"SheetTagNotAnObject", Sheet(kGoodFrame, "[0, 1]"), 9, "muss ein Objekt", "object"},
        {"SheetTooManyFrames", ManyInASheet(65536, 1), 2 + 65535, "mehr als 65535 Bilder", "65535 frames"},
        {"SheetTooManyTags", ManyInASheet(1, 256), 3 + 256, "mehr als 255 Zyklen", "255 tags"},
    };
    // The checks inside are EXPECT and ADD_FAILURE, which do not leave the test, so one wrong row
    // does not hide the ones after it.
    for (const Mistake& mistake : mistakes) {
        SCOPED_TRACE(mistake.name);
        try {
            ReadSpriteDescription(mistake.text);
            ADD_FAILURE() << "accepted";
        } catch (const EDescriptionError& e) {
            EXPECT_EQ(e.Line(), mistake.line);
            // The line must be right twice: as the number the exception carries and as written at
            // the start of the German message.
            const std::string start = "Fehler in der Beschreibung, Zeile " + std::to_string(mistake.line) + ": ";
            EXPECT_EQ(e.Message().substr(0, start.size()), start);
            EXPECT_NE(e.Message().find(mistake.shown), std::string::npos) << e.Message();
            EXPECT_NE(e.Cause().find(mistake.cause), std::string::npos) << e.Cause();
        }
    }
}

// The limits themselves are no mistake.
TEST(SpriteDescription, ReadsDescriptionsAtEveryLimit) {
    // One frame more or one number more would be refused, as the table above shows for 65536 of
    // either.
    const SpriteDescription frames = ReadSpriteDescription(Described(65535, "[" + ManyNumbers(65535) + "]"));
    EXPECT_EQ(frames.frames.size(), 65535u);
    ASSERT_EQ(frames.cycles.size(), 1u);
    EXPECT_EQ(frames.cycles[0].size(), 65535u);
    EXPECT_EQ(frames.frames.back().line, 3 + 65534);
    EXPECT_EQ(ReadSpriteDescription(Described(1, ManyCycles(255))).cycles.size(), 255u);
    // The highest frame number a description can use: one below the greatest frame count, and
    // still within the 16 bits of a cycle's entry.
    EXPECT_EQ(ReadSpriteDescription(Described(65535, "[[65534]]")).cycles[0][0], 65534);
    const SpriteDescription sheet = ReadSpriteDescription(ManyInASheet(65535, 255));
    EXPECT_EQ(sheet.frames.size(), 65535u);
    EXPECT_EQ(sheet.cycles.size(), 255u);
}

// Eight frames, trimmed, as Aseprite exports them, with a tag of every
// direction and what editors add beside.
std::string AsepriteFrame(int index, bool hashed) {
    // Every value depends on the index, so a mix-up between frames or between the two rectangles
    // shows. Index 3 gives a cut at x = 30 and a trim offset of 3, 4.
    const std::string n = std::to_string(index);
    const std::string body = "{\n   \"frame\": { \"x\": " + std::to_string(index * 10) +
                             ", \"y\": 2, \"w\": 9, \"h\": 12 },\n   \"rotated\": false,\n   \"trimmed\": true,\n"
                             "   \"spriteSourceSize\": { \"x\": " +
                             n + ", \"y\": " + std::to_string(index + 1) +
                             ", \"w\": 9, \"h\": 12 },\n   \"sourceSize\": { \"w\": 20, \"h\": 20 },\n"
                             "   \"duration\": 100\n  }";
    // In a hash the name is the key in front of the object. In a list it becomes the object's
    // first entry: the body is split after its opening brace and "filename" put between.
    return hashed ? "  \"walk " + n + ".aseprite\": " + body
                  : "  " + body.substr(0, 1) + "\n   \"filename\": \"walk " + n + ".aseprite\"," + body.substr(1);
}

// `tags` goes in as it is, ahead of "layers", so it must be either empty or a whole entry that
// ends in a comma.
std::string AsepriteSheet(bool hashed, const std::string& tags) {
    std::string text = "{ \"frames\": ";
    text += hashed ? "{\n" : "[\n";
    for (int f = 0; f < 8; ++f) text += AsepriteFrame(f, hashed) + (f < 7 ? ",\n" : "\n");
    text += hashed ? " },\n" : " ],\n";
    return text +
           " \"meta\": {\n  \"app\": \"https://www.aseprite.org/\",\n  \"version\": \"1.3\",\n"
           "  \"image\": \"art/walk sheet.png\",\n  \"format\": \"RGBA8888\",\n"
           "  \"size\": { \"w\": 80, \"h\": 14 },\n  \"scale\": \"1\",\n" +
           tags + "  \"layers\": [ { \"name\": \"Layer\", \"opacity\": 255, \"blendMode\": \"normal\" } ],\n" +
           "  \"slices\": [ ]\n }\n}\n";
}

TEST(SpriteDescription, ReadsSpriteSheetsOfEitherForm) {
    const std::string tags =
        "  \"frameTags\": [\n"
        "   { \"name\": \"walk\", \"from\": 1, \"to\": 4, \"direction\": \"forward\", \"color\": \"#000000ff\" },\n"
        "   { \"name\": \"back\", \"from\": 1, \"to\": 4, \"direction\": \"reverse\" },\n"
        "   { \"name\": \"swing\", \"from\": 2, \"to\": 5, \"direction\": \"pingpong\" },\n"
        "   { \"name\": \"swung\", \"from\": 2, \"to\": 5, \"direction\": \"pingpong_reverse\" },\n"
        "   { \"name\": \"pair\", \"from\": 6, \"to\": 7, \"direction\": \"pingpong\" },\n"
        "   { \"name\": \"still\", \"from\": 7, \"to\": 7, \"direction\": \"pingpong\" },\n"
        "   { \"name\": \"plain\", \"from\": 0, \"to\": 2 }\n"
        "  ],\n";
    SpriteDescription expected;
    for (int f = 0; f < 8; ++f) {
        // The centre is the trim offset negated: frame 3, whose offset is 3, 4, gets the centre
        // -3, -4. That is also why a sheet's offsets may run from -32767 to 32768, the mirror of
        // the centre's range. The picture is the sheet's one image for every frame.
        DescribedFrame frame =
            Frame("art/walk sheet.png", static_cast<std::int16_t>(-f), static_cast<std::int16_t>(-(f + 1)));
        frame.area = PictureArea{static_cast<std::uint32_t>(f * 10), 2, 9, 12};
        expected.frames.push_back(frame);
    }
    // Back and forth over 2 to 5 gives 2, 3, 4, 5, 4, 3: neither end is repeated, so the cycle can
    // start over without showing a frame twice in a row. Two frames have nothing between their
    // ends and stay 6, 7; a single frame stays alone. A tag without a direction runs forward.
    expected.cycles = {{1, 2, 3, 4}, {4, 3, 2, 1}, {2, 3, 4, 5, 4, 3}, {5, 4, 3, 2, 3, 4}, {6, 7}, {7}, {0, 1, 2}};

    for (const bool hashed : {false, true}) {
        SCOPED_TRACE(hashed ? "hash" : "array");
        const std::string text = AsepriteSheet(hashed, tags);
        const SpriteDescription sheet = ReadSpriteDescription(text);
        ExpectSameDescription(sheet, expected);
        // Each frame where it begins: its "{" in a list, its name in a hash.
        ASSERT_EQ(sheet.frames.size(), 8u);
        for (std::size_t f = 0; f < 8; ++f) {
            // The list's opening begins with the two spaces before the brace, and the line break
            // keeps it from matching anywhere but at the start of a frame.
            const std::string opening = hashed ? "\"walk " + std::to_string(f) + ".aseprite\": {"
                                               : "  {\n   \"filename\": \"walk " + std::to_string(f);
            const std::size_t at = text.find(opening);
            // The iterator made from this position below would lie far outside the text if nothing
            // had been found.
            ASSERT_NE(at, std::string::npos);
            // In a list, `at` + 2 is the brace itself, past the two spaces; in a hash it is still
            // inside the name, on the same line. The line breaks before it, plus one, give the
            // line.
            EXPECT_EQ(sheet.frames[f].line, 1 + std::count(text.begin(), text.begin() + at + 2, '\n'));
        }
        // Without tags, or with none, one cycle shows every frame.
        const std::vector<std::vector<std::uint16_t>> all = {{0, 1, 2, 3, 4, 5, 6, 7}};
        // The first call leaves the "frameTags" key out altogether, the second has it with an
        // empty list.
        EXPECT_EQ(ReadSpriteDescription(AsepriteSheet(hashed, "")).cycles, all);
        EXPECT_EQ(ReadSpriteDescription(AsepriteSheet(hashed, "  \"frameTags\": [],\n")).cycles, all);
    }
}

// A tag that would show more than a cycle holds is refused; one that fills
// it exactly is not.
TEST(SpriteDescription, SheetTagsKeepToTheCycleLimit) {
    std::string frames;
    // The numbers run from 0 to 32768. The text is built once and used by both sheets below, which
    // differ only in their tag.
    for (int f = 0; f < 32769; ++f)
        frames += f == 0 ? "{\"frame\": {\"x\": 0, \"y\": 0, \"w\": 1, \"h\": 1}}"
                         : ",\n{\"frame\": {\"x\": 0, \"y\": 0, \"w\": 1, \"h\": 1}}";
    const auto sheet = [&](const std::string& tag) {
        return "{\"frames\": [" + frames + "],\n\"meta\": {\"image\": \"s.png\", \"frameTags\": [\n" + tag + "]}}";
    };
    // 0..32768 and back to 1: 65536 frame numbers.
    try {
        // 32769 numbers on the way up and 32767 on the way back, one more in all than a cycle
        // holds.
        ReadSpriteDescription(sheet("{\"from\": 0, \"to\": 32768, \"direction\": \"pingpong\"}"));
        ADD_FAILURE() << "accepted";
    } catch (const EDescriptionError& e) {
        EXPECT_EQ(e.Line(), 32771);
        EXPECT_NE(e.Message().find("mehr als 65535"), std::string::npos) << e.Message();
    }
    // 32768 numbers up and 32766 back, from 32767 down to 2, make 65534. Back and forth over n
    // frames takes 2n - 2 numbers, which is always even, so no such tag comes closer to the limit
    // of 65535.
    const SpriteDescription full =
        ReadSpriteDescription(sheet("{\"from\": 1, \"to\": 32768, \"direction\": \"pingpong\"}"));
    ASSERT_EQ(full.cycles.size(), 1u);
    EXPECT_EQ(full.cycles[0].size(), 65534u);
    EXPECT_EQ(full.cycles[0].back(), 2);
}

// A description is told by its name or by its first brace, whatever the
// other.
TEST(SpriteDescription, IsToldByItsNameOrItsFirstBrace) {
    test::TempFolder folder;
    // No file has been written here, so the name has to be enough, and its extension counts in
    // capitals as well.
    EXPECT_TRUE(LooksLikeSpriteDescription(folder.File("not-written-yet.JSON")));
    // The name decides even though the content is no description, so reading it can then answer
    // with the mistake and its line.
    EXPECT_TRUE(LooksLikeSpriteDescription(folder.Write("broken.json", {'x'})));
    // The byte order mark and the blanks, tabs and line ends before the brace are passed over.
    EXPECT_TRUE(LooksLikeSpriteDescription(folder.Write("walk.txt", {0xEF, 0xBB, 0xBF, ' ', '\r', '\n', '\t', '{'})));
    // Only the first character that is not blank counts; a brace further on does not.
    EXPECT_FALSE(LooksLikeSpriteDescription(folder.Write("walk.bmp", {'B', 'M', '{'})));
    EXPECT_FALSE(LooksLikeSpriteDescription(folder.Write("blank.txt", {' ', '\n'})));
    EXPECT_FALSE(LooksLikeSpriteDescription(folder.Write("empty", {})));
    // A file that is not there, with another extension, is a plain no and not an exception.
    EXPECT_FALSE(LooksLikeSpriteDescription(folder.File("missing.png")));
    // "json" is the whole name here, not an extension, since no dot stands before it.
    EXPECT_FALSE(LooksLikeSpriteDescription(folder.File("json")));
}

}  // namespace
}  // namespace vorlent
