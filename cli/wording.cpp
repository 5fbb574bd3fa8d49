/*
 * Looks up a fixed text by phrase and language and fills its numbered placeholders. The phrase's
 * numeric value is the row in the table, so a lookup needs no search, and two compile-time checks
 * keep table and enumeration in step. Say does the lookup and the filling in; Counted puts a
 * number before the noun that Say returns for it. Nothing here changes after compilation, so calls
 * share no state and may come in any order.
 */
#include "cli/wording.h"

#include <iterator>

namespace vorlent {

namespace {

// One row of the table. Say finds a row by its position and does not look at `phrase`; that field
// is there so InPhraseOrder can compare it with the position. Both texts of a row should use the
// same placeholder numbers, as they are filled from the same list of values, though the order
// within the sentence may differ: the German kColoursReduced names {2} before {1}.
struct Wording {
    Phrase phrase;
    const char* english;
    const char* german;
};

// In the order of Phrase; checked where it is read.
constexpr Wording kWordings[] = {
    {Phrase::kWarning, "warning", "Warnung"},
    {Phrase::kGreenMadeTransparentOne,
     "{1} opaque pure green pixel shows as transparent in {2}, where pure green means transparent",
     "{1} deckender reingrüner Bildpunkt erscheint in {2} durchsichtig, wo Reingrün durchsichtig bedeutet"},
    {Phrase::kGreenMadeTransparentMore,
     "{1} opaque pure green pixels show as transparent in {2}, where pure green means transparent",
     "{1} deckende reingrüne Bildpunkte erscheinen in {2} durchsichtig, wo Reingrün durchsichtig bedeutet"},
    {Phrase::kColoursLostOne,
     "{1} ({2}, {3} of the picture) did not fit in the colour table of {4} and shows its first colour, pure green, "
     "transparent; without --exact they are reduced to fit",
     "{1} ({2}, {3} des Bildes) passte nicht in die Farbtabelle von {4} und erscheint in deren erster Farbe, "
     "Reingrün, durchsichtig; ohne --exact werden die Farben passend reduziert"},
    {Phrase::kColoursLostMore,
     "{1} ({2}, {3} of the picture) did not fit in the colour table of {4} and show its first colour, pure green, "
     "transparent; without --exact they are reduced to fit",
     "{1} ({2}, {3} des Bildes) passten nicht in die Farbtabelle von {4} und erscheinen in deren erster Farbe, "
     "Reingrün, durchsichtig; ohne --exact werden die Farben passend reduziert"},
    {Phrase::kColoursReduced,
     "more colours than the colour table holds, reduced to {1} besides pure green and black in {2}; --exact keeps "
     "them exactly",
     "mehr Farben, als die Farbtabelle fasst, in {2} auf {1} neben Reingrün und Schwarz reduziert; --exact behält "
     "sie genau bei"},
    {Phrase::kPartlyTransparentOne,
     "{1} partly transparent pixel keeps its full colour in {2}; --matte COLOUR blends it, --alpha-threshold N "
     "chooses where it turns transparent",
     "{1} teilweise durchsichtiger Bildpunkt behält in {2} seine volle Farbe; --matte FARBE mischt ihn, "
     "--alpha-threshold N wählt, ab wann er durchsichtig wird"},
    {Phrase::kPartlyTransparentMore,
     "{1} partly transparent pixels keep their full colour in {2}; --matte COLOUR blends them, --alpha-threshold N "
     "chooses where they turn transparent",
     "{1} teilweise durchsichtige Bildpunkte behalten in {2} ihre volle Farbe; --matte FARBE mischt sie, "
     "--alpha-threshold N wählt, ab wann sie durchsichtig werden"},
    {Phrase::kReduceHasNoEffect, "{1} has no effect on a sprite file taken apart into pictures",
     "{1} wirkt nicht auf eine Sprite-Datei, die in Bilder zerlegt wird"},
    {Phrase::kEmptyFramesOne, "{1} frame has no pixels and no picture in {2}",
     "{1} Einzelbild hat keine Bildpunkte und kein Bild in {2}"},
    {Phrase::kEmptyFramesMore, "{1} frames have no pixels and no picture in {2}",
     "{1} Einzelbilder haben keine Bildpunkte und kein Bild in {2}"},
    {Phrase::kSameSourceTwice, "the same source as {1}, given twice: skipped",
     "dieselbe Quelle wie {1}, zweimal angegeben: übersprungen"},
    {Phrase::kSummary, "{1}: {2} converted ({3} with warnings), {4} failed",
     "{1}: {2} umgewandelt ({3} mit Warnungen), {4} fehlgeschlagen"},
    {Phrase::kSummaryGivenTwice, ", {1} given twice", ", {1} zweimal angegeben"},
    {Phrase::kCannotWriteOutput, "cannot write to standard output", "kann nicht in die Standardausgabe schreiben"},
    {Phrase::kTryHelp, "Try 'vorlent-convert --help' for more information.",
     "Mehr dazu zeigt 'vorlent-convert --help' (auf Englisch)."},
    {Phrase::kPressKey, "Press a key to close this window.", "Eine Taste schließt dieses Fenster."},
    {Phrase::kColour, "colour", "Farbe"},
    {Phrase::kColours, "colours", "Farben"},
    {Phrase::kPixel, "pixel", "Bildpunkt"},
    {Phrase::kPixels, "pixels", "Bildpunkte"},
    {Phrase::kSource, "source", "Quelle"},
    {Phrase::kSources, "sources", "Quellen"},
    {Phrase::kOfThePicture, "of the picture", "des Bildes"},
    {Phrase::kUnknownOption, "unknown option {1}", "unbekannte Option {1}"},
    {Phrase::kNeedsValue, "{1} needs {2}", "{1} braucht {2}"},
    {Phrase::kNeedsNonEmptyValue, "{1} needs {2}, not an empty name", "{1} braucht {2}, keinen leeren Namen"},
    {Phrase::kAnOutputFile, "an output file", "eine Ausgabedatei"},
    {Phrase::kANumberOfColours, "a number of colours", "eine Anzahl Farben"},
    {Phrase::kAnAlphaValue, "an alpha value", "einen Alphawert"},
    {Phrase::kAColour, "a colour", "eine Farbe"},
    {Phrase::kANumberOfWorkers, "a number of sources at once", "eine Anzahl Quellen zugleich"},
    {Phrase::kAFolder, "a folder", "einen Ordner"},
    {Phrase::kGivenTwice, "{1} given twice", "{1} zweimal angegeben"},
    {Phrase::kNeedsNumberFromOne, "{1} needs a number from 1 to {2}, not {3}",
     "{1} braucht eine Zahl von 1 bis {2}, nicht {3}"},
    {Phrase::kMatteNeedsColour, "--matte needs a colour as rrggbb or #rrggbb in hexadecimal, black or white, not {1}",
     "--matte braucht eine Farbe als rrggbb oder #rrggbb in Hexadezimalziffern, black oder white, nicht {1}"},
    {Phrase::kNoSource, "no source given", "keine Quelle angegeben"},
    {Phrase::kDoNotGoTogether, "{1} and {2} do not go together", "{1} und {2} gehen nicht zusammen"},
    {Phrase::kInfoWritesNothing,
     "--info writes nothing and takes neither -o, -d, --force, --frames, --strict, --exact nor --reduce",
     "--info schreibt nichts und nimmt weder -o, -d, --force, --frames, --strict, --exact noch --reduce"},
    {Phrase::kInfoTakesNoAlpha, "--info reads sprites and takes neither --alpha-threshold nor --matte",
     "--info liest Sprites und nimmt weder --alpha-threshold noch --matte"},
    {Phrase::kVerboseOnlyWithInfo, "--verbose goes with --info only", "--verbose geht nur mit --info"},
    {Phrase::kOutputForOneSource, "-o allows one source only", "-o erlaubt nur eine Quelle"},
    {Phrase::kFolderNamesFile, "-d names a file, not a folder: {1}", "-d nennt eine Datei, keinen Ordner: {1}"},
};

// Runs in the compiler, through the static_assert below. A row left out in the middle shifts those
// after it: without kColour, position 17 would hold kColours, whose value is 18, and the build
// stops. Two swapped rows are caught the same way.
constexpr bool InPhraseOrder() {
    for (std::size_t n = 0; n < std::size(kWordings); ++n) {
        if (static_cast<std::size_t>(kWordings[n].phrase) != n) return false;
    }
    return true;
}
static_assert(InPhraseOrder(), "each phrase at its own place, none left out");
// The order check sees just the rows that exist, so rows missing at the end would pass it; this
// one compares the table's length with the last phrase. It names that phrase, so one added after
// kFolderNamesFile has to take its place here.
static_assert(static_cast<std::size_t>(Phrase::kFolderNamesFile) + 1 == std::size(kWordings),
              "every phrase has its wording");

}  // namespace

// Copies the text into a new string, putting values in on the way. "{1} needs {2}" with the values
// "-o" and "an output file" becomes "-o needs an output file". What has been put in is not scanned
// again, so a file name that itself contains "{1}" comes out unchanged.
std::string Say(Language language, Phrase phrase, const std::vector<std::string>& values) {
    const Wording& wording = kWordings[static_cast<std::size_t>(phrase)];
    // English is the fallback for any language other than German.
    const std::string text = language == Language::kGerman ? wording.german : wording.english;
    std::string said;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A placeholder is exactly three characters with one digit from 1 to 9, so "{10}" or "{0}"
        // is plain text. The length test comes before the two characters ahead are read. Going
        // byte by byte does not disturb the umlauts: in UTF-8 their bytes lie outside ASCII and
        // cannot equal '{'.
        const bool placeholder =
            text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' && text[i + 2] == '}';
        // Placeholders count from 1, `values` from 0: "{3}" takes values[2].
        const std::size_t value = placeholder ? static_cast<std::size_t>(text[i + 1] - '1') : 0;
        // A placeholder without a value is not an error: with two values, "{3}" is copied as it
        // stands, beginning with its brace in the branch below.
        if (placeholder && value < values.size()) {
            said += values[value];
            // With the loop's own step this passes over all three characters of the placeholder.
            i += 2;
        } else {
            said += text[i];
        }
    }
    return said;
}

// The singular is for exactly 1, so zero takes the plural: in German, kColour and kColours give "1
// Farbe", "0 Farben" and "2 Farben". The noun is said without values.
std::string Counted(Language language, std::uint64_t count, Phrase one, Phrase more) {
    return std::to_string(count) + " " + Say(language, count == 1 ? one : more);
}

}  // namespace vorlent
