/*
 * Turns the argument list into a ParsedArguments in two stages. A single pass from left to right
 * sorts arguments into sources and options, looks each option up in kOptions, fetches and checks
 * its value, and records it in Options. Combinations that exclude each other are checked after the
 * pass, so the order in which they were typed does not matter. The first problem ends the parsing
 * with a usage error, and a request for help or version returns at once, before later arguments or
 * the combinations are looked at.
 */
#include "cli/options.h"

#include <set>

#include "cli/batch_workers.h"
#include "cli/messages.h"
#include "cli/wording.h"

namespace vorlent {

namespace {

// Which of kOptions `argument` names, or nullptr.
const OptionSpec* FindOption(const std::string& argument) {
    // The names of a row are one string split at ", ": "-d, --output-dir" is tried as "-d", then
    // from position 4 as "--output-dir". A name must match whole, so abbreviations are not found.
    // The pointer returned leads into the constant table and stays valid.
    for (const OptionSpec& option : kOptions) {
        std::string names = option.names;
        std::size_t at = 0;
        while (at <= names.size()) {
            const std::size_t comma = names.find(", ", at);
            const std::string name = names.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            if (name == argument) return &option;
            if (comma == std::string::npos) break;
            at = comma + 2;
        }
        // The null test must come first, as a std::string cannot be compared with a null pointer.
        if (option.alsoSpelled && argument == option.alsoSpelled) return &option;
    }
    return nullptr;
}

// A number from `least` to `most` (at most three digits), or nothing for
// anything else.
std::optional<int> NumberAsked(const std::string& value, int least, int most) {
    // Three digits make at most 999, so the sum below cannot overflow. Signs and spaces are
    // refused as non-digits, while leading zeros pass: "007" is 7.
    if (value.empty() || value.size() > 3) return std::nullopt;
    int number = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (number < least || number > most) return std::nullopt;
    return number;
}

// The value of a hexadecimal digit in either case, or -1 for any other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The colour of --matte into `rule`: "rrggbb" or "#rrggbb" in hexadecimal
// (the first needs no quotes in a shell, where "#" may start a comment),
// or one of the few names whose colour no one doubts. False for anything
// else.
bool MatteAsked(const std::string& value, AlphaRule& rule) {
    // The colour is collected here first, so `rule` is untouched when the value turns out to be
    // malformed.
    std::uint8_t rgb[3] = {};
    if (value == "black" || value == "white") {
        const std::uint8_t level = value == "black" ? 0 : 0xFF;
        rgb[0] = rgb[1] = rgb[2] = level;
    } else {
        // The "#" is skipped only in a value of seven characters, so the subtraction below cannot
        // wrap around. "#ff8000" starts at 1 and gives 255, 128, 0; "#ff800" starts at 0 and fails
        // because "#" is no digit.
        const std::size_t start = value.size() == 7 && value[0] == '#' ? 1 : 0;
        if (value.size() - start != 6) return false;
        for (std::size_t i = 0; i < 3; ++i) {
            const int high = HexDigit(value[start + 2 * i]);
            const int low = HexDigit(value[start + 2 * i + 1]);
            if (high < 0 || low < 0) return false;
            rgb[i] = static_cast<std::uint8_t>(high * 16 + low);
        }
    }
    // The threshold is left alone, so one set earlier by --alpha-threshold survives.
    rule.blend = true;
    rule.matteRed = rgb[0];
    rule.matteGreen = rgb[1];
    rule.matteBlue = rgb[2];
    return true;
}

ParsedArguments Usage(const std::string& problem) {
    ParsedArguments parsed;
    parsed.kind = ParsedArguments::Kind::kUsageError;
    parsed.problem = problem;
    return parsed;
}

// The name an option goes by in messages: the first the help shows.
std::string ShortName(const OptionSpec& option) {
    const std::string names = option.names;
    // For a single name find gives npos, and substr then returns the whole string.
    return names.substr(0, names.find(", "));
}

// Starts from a fresh result, so options read before --help or --version are dropped.
ParsedArguments Request(ParsedArguments::Kind kind) {
    ParsedArguments parsed;
    parsed.kind = kind;
    return parsed;
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& arguments, Language language) {
    const auto say = [language](Phrase phrase, const std::vector<std::string>& values = {}) {
        return Say(language, phrase, values);
    };
    ParsedArguments parsed;
    Options& options = parsed.options;
    bool optionsEnded = false;
    // An option that takes a value holds one: a second would silently
    // overrule the first. A switch given twice asks for nothing new.
    std::set<OptionId> valuesGiven;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // This reference keeps naming the option as typed, even after `i` has moved on to its
        // value.
        const std::string& argument = arguments[i];
#ifdef _WIN32
        // The help switch Windows users know; no file is named so.
        const bool looksLikeOption = argument.size() > 1 && (argument[0] == '-' || argument == "/?");
#else
        const bool looksLikeOption = argument.size() > 1 && argument[0] == '-';
#endif
        // A lone "-" and an empty argument are too short to be options and count as sources.
        if (optionsEnded || !looksLikeOption) {
            options.sources.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // "-j4", as make takes it, is "-j 4".
        const bool workersAttached = argument.size() > 2 && argument.compare(0, 2, "-j") == 0;
        const OptionSpec* option = FindOption(workersAttached ? "-j" : argument);
        if (!option) return Usage(say(Phrase::kUnknownOption, {Printable(argument)}));
        std::string value;
        if (workersAttached) {
            value = argument.substr(2);
        } else if (option->value) {
            // Names the missing value for the two messages below. The last branch serves
            // --output-dir; a new option with a value needs a branch of its own or it would be
            // called a folder.
            const std::string what = say(option->id == OptionId::kOutput           ? Phrase::kAnOutputFile
                                         : option->id == OptionId::kColours        ? Phrase::kANumberOfColours
                                         : option->id == OptionId::kAlphaThreshold ? Phrase::kAnAlphaValue
                                         : option->id == OptionId::kMatte          ? Phrase::kAColour
                                         : option->id == OptionId::kWorkers        ? Phrase::kANumberOfWorkers
                                                                                   : Phrase::kAFolder);
            if (i + 1 == arguments.size()) return Usage(say(Phrase::kNeedsValue, {argument, what}));
            // The next argument is taken whatever it looks like: "-o --force" names an output
            // "--force".
            value = arguments[++i];
            if (value.empty()) return Usage(say(Phrase::kNeedsNonEmptyValue, {argument, what}));
        }
        // The set holds ids, not spellings, so "-d a --output-dir b" is caught as well.
        if (option->value && !valuesGiven.insert(option->id).second)
            return Usage(say(Phrase::kGivenTwice, {ShortName(*option)}));
        const bool reducing =
            option->id == OptionId::kReduce || option->id == OptionId::kColours || option->id == OptionId::kDither;
        // These are the same three options that set `reduce` below, so the name is filled in
        // whenever a conflict with reduction is reported.
        if (reducing && options.reduceNamedBy.empty()) options.reduceNamedBy = argument;
        // Without a default case, a compiler that checks switches over enums can point out an
        // OptionId not handled here.
        switch (option->id) {
            case OptionId::kHelp: return Request(ParsedArguments::Kind::kHelp);
            case OptionId::kVersion: return Request(ParsedArguments::Kind::kVersion);
            case OptionId::kStrict: options.strict = true; break;
            case OptionId::kForce: options.force = true; break;
            case OptionId::kFrames: options.frames = true; break;
            case OptionId::kReduce: options.reduce = true; break;
            case OptionId::kExact: options.exact = true; break;
            case OptionId::kDither:
                options.reduce = true;
                options.reduction.dither = true;
                break;
            case OptionId::kColours: {
                options.reduce = true;
                const std::optional<int> colours = NumberAsked(value, 1, kFreePlaces);
                if (!colours) {
                    return Usage(
                        say(Phrase::kNeedsNumberFromOne, {argument, std::to_string(kFreePlaces), Printable(value)}));
                }
                options.reduction.colours = *colours;
                break;
            }
            case OptionId::kAlphaThreshold: {
                const std::optional<int> threshold = NumberAsked(value, kPlainAlphaThreshold, 255);
                if (!threshold) return Usage(say(Phrase::kNeedsNumberFromOne, {argument, "255", Printable(value)}));
                // An earlier --matte has already made the rule; replacing it would lose the
                // colour.
                if (!options.alpha) options.alpha.emplace();
                options.alpha->threshold = static_cast<std::uint8_t>(*threshold);
                break;
            }
            case OptionId::kMatte: {
                // Works on a copy that starts from any threshold already given, so both options
                // combine in either order.
                AlphaRule rule = options.alpha.value_or(AlphaRule{});
                if (!MatteAsked(value, rule)) {
                    return Usage(say(Phrase::kMatteNeedsColour, {Printable(value)}));
                }
                options.alpha = rule;
                break;
            }
            case OptionId::kInfo: options.info = true; break;
            case OptionId::kVerbose: options.verbose = true; break;
            case OptionId::kWorkers: {
                const std::optional<int> workers = NumberAsked(value, 1, static_cast<int>(kMostWorkers));
                if (!workers) {
                    // The message says "-j" because `argument` may hold the number too, as in
                    // "-j99".
                    return Usage(
                        say(Phrase::kNeedsNumberFromOne, {"-j", std::to_string(kMostWorkers), Printable(value)}));
                }
                options.workers = static_cast<unsigned>(*workers);
                break;
            }
            case OptionId::kOutput: options.output = value; break;
            case OptionId::kOutputDir: options.outputDir = value; break;
        }
    }
    const auto apart = [&](const std::string& one, const std::string& other) {
        return Usage(say(Phrase::kDoNotGoTogether, {one, other}));
    };
    // Comes before the conflicts, so a run without arguments, or with options alone, is told about
    // the missing source first.
    if (options.sources.empty()) return Usage(say(Phrase::kNoSource));
    if (options.output && options.outputDir) return apart("-o", "-d");
    if (options.strict && options.reduce) return apart("--strict", options.reduceNamedBy);
    if (options.exact && options.reduce) return apart("--exact", options.reduceNamedBy);
    if (options.strict && options.frames) return apart("--strict", "--frames");
    // The window's bitmaps have no alpha: under --strict these could only
    // seem to do something.
    if (options.strict && options.alpha) {
        // Here only --matte sets `blend`, so it tells which option to name; when both were given,
        // --matte is named.
        return apart("--strict", options.alpha->blend ? "--matte" : "--alpha-threshold");
    }
    // `reduce` stands for --colours and --dither too. The number of workers is not listed, so -j
    // is accepted beside --info.
    if (options.info && (options.output || options.outputDir || options.strict || options.reduce || options.exact ||
                         options.force || options.frames)) {
        return Usage(say(Phrase::kInfoWritesNothing));
    }
    if (options.info && options.alpha) return Usage(say(Phrase::kInfoTakesNoAlpha));
    if (options.verbose && !options.info) return Usage(say(Phrase::kVerboseOnlyWithInfo));
    // The kind is still the default, kRun, since every other outcome has returned earlier.
    return parsed;
}

}  // namespace vorlent
