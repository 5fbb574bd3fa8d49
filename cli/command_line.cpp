#include "cli/command_line.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

#include "cli/batch_workers.h"
#include "cli/help.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/sprite_info.h"
#include "cli/wording.h"
#include "conversion/animation/sprite_building.h"
#include "conversion/animation/sprite_description.h"
#include "conversion/output_file.h"
#include "conversion/sprite/sprite_png.h"
#include "conversion/sprite/sprite_reader.h"
#include "platform/exceptions.h"
#include "platform/failure_report.h"
#include "platform/file_system.h"
#include "platform/raw_file.h"
#include "platform/replacement_file.h"

namespace vorlent {

namespace {

// The report of a failure the front end finds itself, before any reading.
FailureReport Report(const Exception& error) {
    return {error.Message(), error.English(), error.Cause(), error.FileName()};
}

// How the sources of one run went, for the summary line.
struct RunTally {
    std::size_t converted = 0;
    std::size_t withWarnings = 0;
    std::size_t failed = 0;
    // Sources named again, converted once.
    std::size_t givenTwice = 0;
};

// What the options of a run say about its outputs.
struct RunSettings {
    std::optional<std::string> output;
    std::optional<std::string> outputDir;
    bool strict = false;
    // Colours are never reduced (--exact); else a picture whose colours do
    // not fit is reduced, and told so unless the user asked for it.
    bool exact = false;
    bool reduceAsked = false;
    // The option that asked for the reduction, as the user typed it.
    std::string reduceNamedBy;
    bool force = false;
    ReductionOptions reduction;
    // Set when the user decided what becomes of pixels with alpha.
    std::optional<AlphaRule> alpha;
    FileConverter convert = nullptr;
    // How many sources convert at once.
    unsigned workers = 1;
    Language language = Language::kEnglish;
};

// What one source becomes, decided for every source before any is
// converted, so that no output can be a source of the same run.
struct PlannedOutput {
    enum class Kind { kSprite, kPicturesFolder, kPicture, kAnimation, kDescription };
    std::string source;
    // For kAnimation: every source, each giving its frames, the first one
    // being `source`.
    std::vector<std::string> frames;
    std::string target;
    Kind kind = Kind::kSprite;
    ReplacePermit permit;
    // Set when the source is refused before it is converted.
    std::optional<FailureReport> refused;
    // Set, to that source's spelling, when an earlier source of the run is
    // this very file: it converts once, there.
    std::optional<std::string> givenBefore;
};

// Names compared as Windows and macOS compare them, ASCII letters alike in
// either case.
std::string AsciiLowered(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

bool EndsWithPng(const std::string& path) {
    return path.size() >= 4 && AsciiLowered(path.substr(path.size() - 4)) == ".png";
}

// The sources of a run by identity and by stamp, to tell whether an output
// would be one of them, however its path is spelled.
class RunSources {
public:
    explicit RunSources(const std::vector<std::string>& sources) : RunSources(sources, IdentitiesOf(sources)) {}

    // `identities[n]` is IdentityOfPath(sources[n]).
    RunSources(const std::vector<std::string>& sources, const std::vector<FileIdentity>& identities) {
        for (std::size_t n = 0; n < sources.size(); ++n) {
            const std::string& source = sources[n];
            const FileIdentity& identity = identities[n];
            if (!identity.known) {
                byPath_.emplace(source, source);
                continue;
            }
            byIdentity_.emplace(std::make_pair(identity.volume, identity.index), source);
            if (identity.stamp.known) {
                const FileStamp& stamp = identity.stamp;
                byStamp_.emplace(std::make_tuple(stamp.size, stamp.modified, stamp.changed), source);
            }
        }
    }

    // The source that `target` may be (MayBeSameFile), or nullptr.
    const std::string* Find(const std::string& target) const {
        if (const auto path = byPath_.find(target); path != byPath_.end()) return &path->second;
        const FileIdentity identity = IdentityOfPath(target);
        if (!identity.known) return nullptr;
        if (const auto same = byIdentity_.find({identity.volume, identity.index}); same != byIdentity_.end()) {
            return &same->second;
        }
        if (!identity.stamp.known) return nullptr;
        const FileStamp& stamp = identity.stamp;
        const auto alike = byStamp_.find(std::make_tuple(stamp.size, stamp.modified, stamp.changed));
        return alike == byStamp_.end() ? nullptr : &alike->second;
    }

private:
    static std::vector<FileIdentity> IdentitiesOf(const std::vector<std::string>& sources) {
        std::vector<FileIdentity> identities;
        for (const std::string& source : sources) identities.push_back(IdentityOfPath(source));
        return identities;
    }

    std::map<std::string, std::string> byPath_;  // sources the system could not tell, by their spelling
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> byIdentity_;
    std::map<std::tuple<std::uint64_t, std::int64_t, std::int64_t>, std::string> byStamp_;
};

// Where an output goes: the name -o gives, or the name the program chose
// (`named`, beside its source) in the folder of -d, or beside the source.
std::string TargetOf(const std::string& named, const RunSettings& settings) {
    if (settings.output) return *settings.output;
    if (settings.outputDir) return InFolder(*settings.outputDir, NameOf(named));
    return named;
}

// A name the user gave is theirs to replace; one the program chose
// replaces only an older output, unless --force says otherwise.
ReplacePermit PermitOf(const RunSettings& settings) {
    return settings.output || settings.force ? ReplacePermit::AnyFile() : OlderSpriteFilesOnly();
}

// Names every source's output and refuses, before anything is converted,
// a source whose output would be another source of the run.
// What a source is, as far as its name and first bytes tell.
struct SourceLook {
    FileIdentity identity;
    bool folder = false;
    // A sprite file converts the other way, to a PNG image of each frame.
    bool sprite = false;
    // A description names the pictures of a sprite of many frames.
    bool description = false;
};

// One opening of the source tells all, its first bytes read once.
SourceLook LookAtSource(const std::string& source, const RunSettings& settings) {
    SourceLook look;
    try {
        RawFile file = RawFile::OpenForReading(source);
        look.identity = IdentityOf(file);
        if (settings.strict) return look;
        const std::uint64_t size = std::min<std::uint64_t>(file.StampWhenOpened().size, kDescriptionStartLooked);
        std::string start(static_cast<std::size_t>(size), '\0');
        file.ReadExact(&start[0], start.size());
        look.sprite = StartsAsSpriteFile(start);
        look.description = !look.sprite && LooksLikeSpriteDescription(source, start);
    } catch (const Exception&) {
        // A folder, or a file that cannot be read, which its conversion
        // then tells about; a description by its name all the same.
        look.identity = IdentityOfPath(source);
        look.folder = DirectoryExists(source);
        look.description = !look.folder && !settings.strict && LooksLikeSpriteDescription(source, std::string());
    }
    return look;
}

std::vector<PlannedOutput> PlanOutputs(const std::vector<std::string>& sources, const RunSettings& settings) {
    // Each source is looked at on the batch's threads: opening thousands
    // of files one after the other would keep the other cores waiting.
    std::vector<SourceLook> looks(sources.size());
    ForEachAtOnce(sources.size(), settings.workers,
                  [&](std::size_t n) { looks[n] = LookAtSource(sources[n], settings); });
    std::vector<FileIdentity> identities;
    identities.reserve(looks.size());
    for (const SourceLook& look : looks) identities.push_back(look.identity);
    const RunSources runSources(sources, identities);
    std::vector<PlannedOutput> plan;
    plan.reserve(sources.size());
    // Each source by its identity, or its spelling where the system cannot
    // tell (a missing file), to find one named twice.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> firstByIdentity;
    std::map<std::string, std::size_t> firstBySpelling;
    for (std::size_t n = 0; n < sources.size(); ++n) {
        const std::string& source = sources[n];
        const SourceLook& look = looks[n];
        PlannedOutput planned;
        planned.source = source;
        const std::size_t first =
            look.identity.known
                ? firstByIdentity.emplace(std::make_pair(look.identity.volume, look.identity.index), n).first->second
                : firstBySpelling.emplace(source, n).first->second;
        if (first != n) {
            planned.givenBefore = sources[first];
            plan.push_back(std::move(planned));
            continue;
        }
        if (look.folder) {
            planned.refused = Report(EInOutError(io_code::kIsAFolder));
            plan.push_back(std::move(planned));
            continue;
        }
        const bool sprite = look.sprite;
        const std::string named = sprite ? PicturesFolderBeside(source) : OutputBesideSource(source, ".bam");
        planned.target = TargetOf(named, settings);
        if (!sprite) {
            planned.kind = look.description ? PlannedOutput::Kind::kDescription : PlannedOutput::Kind::kSprite;
        } else if (settings.output && EndsWithPng(*settings.output)) {
            planned.kind = PlannedOutput::Kind::kPicture;
        } else {
            planned.kind = PlannedOutput::Kind::kPicturesFolder;
        }
        planned.permit = PermitOf(settings);
        // The output's own source is refused as the output by the
        // replacement itself, whatever its spelling; any other source of
        // the run here.
        const std::string* other = runSources.Find(planned.target);
        if (other && *other != source) {
            // The other source is named only where it is spelled otherwise.
            const std::string spelled = *other == planned.target ? "" : " (" + Printable(*other) + ")";
            planned.refused = Report(
                EInOutError(io_code::kOutputIsSource, "its output " + Printable(planned.target) + spelled +
                                                          " is another source of this run; -o or -d writes elsewhere"));
        }
        plan.push_back(std::move(planned));
    }
    return plan;
}

// The one sprite that all the sources make with --frames, named after the
// first. No source may be a folder or the output.
PlannedOutput PlanAnimation(const std::vector<std::string>& sources, const RunSettings& settings) {
    PlannedOutput planned;
    planned.kind = PlannedOutput::Kind::kAnimation;
    planned.source = sources.front();
    planned.frames = sources;
    planned.target = TargetOf(OutputBesideSource(planned.source, ".bam"), settings);
    planned.permit = PermitOf(settings);
    for (const std::string& source : sources) {
        if (DirectoryExists(source)) {
            EInOutError folder(io_code::kIsAFolder);
            folder.SetFileName(source);
            planned.refused = Report(folder);
            return planned;
        }
    }
    const RunSources runSources(sources);
    if (const std::string* source = runSources.Find(planned.target)) {
        EInOutError same(io_code::kOutputIsSource, "its output " + Printable(planned.target) +
                                                       " is a source of this run; -o or -d writes elsewhere");
        same.SetFileName(*source);
        planned.refused = Report(same);
    }
    return planned;
}

// Each output written so far, by its path and by its identity, with its
// source: a later source whose output is one of them ("pic.bmp pic.dib")
// would silently replace it. Looked up, not scanned, so a batch takes time
// in proportion to its sources; shared by the threads of a batch.
class WrittenOutputs {
public:
    void Remember(const std::string& target, const std::string& source) {
        const FileIdentity identity = IdentityOfPath(target);
        const std::lock_guard<std::mutex> held(lock_);
        paths_.emplace(target, source);
        if (identity.known) files_.emplace(std::make_pair(identity.volume, identity.index), source);
    }

    // The source whose output `target` already is, if any.
    std::optional<std::string> Find(const std::string& target) const {
        const FileIdentity identity = IdentityOfPath(target);
        const std::lock_guard<std::mutex> held(lock_);
        if (const auto byPath = paths_.find(target); byPath != paths_.end()) return byPath->second;
        if (!identity.known) return std::nullopt;
        const auto byFile = files_.find({identity.volume, identity.index});
        if (byFile == files_.end()) return std::nullopt;
        return byFile->second;
    }

private:
    mutable std::mutex lock_;
    std::map<std::string, std::string> paths_;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> files_;
};

// What names an output's place however its path is spelled, as far as the
// names can tell before it is written: its folder's identity, or the
// folder's spelling where it does not exist yet, and its name in small
// letters. Two outputs that may meet have one key; two that merely look
// alike only convert one after the other.
std::string PlaceKey(const std::string& target, std::map<std::string, std::string>& folderKeys) {
    const std::string folder = FolderOf(target);
    auto [known, added] = folderKeys.emplace(folder, std::string());
    if (added) {
        const FileIdentity identity = IdentityOfPath(folder.empty() ? "." : folder);
        known->second =
            identity.known ? std::to_string(identity.volume) + ":" + std::to_string(identity.index) : "?" + folder;
    }
    return known->second + '/' + AsciiLowered(NameOf(target));
}

// The sources in chains for the batch's threads: those whose outputs may
// meet in one chain, so the first writes first and the later ones find it
// written, as in a run of one thread.
std::vector<std::vector<std::size_t>> ChainsOf(const std::vector<PlannedOutput>& plan) {
    std::vector<std::vector<std::size_t>> chains;
    std::map<std::string, std::size_t> chainOfPlace;
    std::map<std::string, std::string> folderKeys;  // the key of each folder, by its spelling
    for (std::size_t n = 0; n < plan.size(); ++n) {
        if (plan[n].refused || plan[n].givenBefore) {
            chains.push_back({n});
            continue;
        }
        const auto [place, added] = chainOfPlace.emplace(PlaceKey(plan[n].target, folderKeys), chains.size());
        if (added) {
            chains.push_back({n});
        } else {
            chains[place->second].push_back(n);
        }
    }
    return chains;
}

// Writes the warnings of a picture converted into a sprite; the source's
// status: converted, or converted with colours lost. Partly transparent
// pixels are worth a warning only where the user did not decide them.
int ReportPictureConverted(const ConversionSummary& summary, const PlannedOutput& planned, const RunSettings& settings,
                           RunTally& tally, std::ostream& err) {
    const std::string& source = planned.source;
    const std::string& target = planned.target;
    const Language language = settings.language;
    int status = kExitConverted;
    const std::uint64_t undecided = settings.alpha ? 0 : summary.partlyTransparentPixels;
    const bool greenWarned =
        WarnOfGreenMadeTransparent(err, language, source, target, summary.greenPixelsMadeTransparent);
    const bool reducedUnasked = summary.reducedTo > 0 && !settings.reduceAsked;
    if (summary.unplacedColours > 0 || undecided > 0 || greenWarned || reducedUnasked) ++tally.withWarnings;
    if (WarnOfColoursLost(err, language, source, target, summary.unplacedColours, summary.unplacedPixels,
                          summary.pixels)) {
        status = kExitColoursLost;
    }
    if (reducedUnasked) WarnOfColoursReduced(err, language, source, target, summary.reducedTo);
    WarnOfPartlyTransparentPixels(err, language, source, target, undecided);
    return status;
}

// Takes a sprite apart into its pictures; warns of a frame that has none
// (a sprite none of whose frames has one is refused).
void ConvertSpriteSource(const PlannedOutput& planned, const RunSettings& settings, RunTally& tally,
                         std::ostream& err) {
    const std::string& source = planned.source;
    std::size_t emptyFrames = 0;
    if (planned.kind == PlannedOutput::Kind::kPicture) {
        ConvertSpriteToPng(source, planned.target);
    } else {
        emptyFrames = ConvertSpriteToPictures(source, planned.target).emptyFrames;
    }
    // Its pictures' colours are the sprite's palette: there is nothing to
    // reduce, whatever the pictures of the same run are given.
    const Language language = settings.language;
    if (settings.reduceAsked) {
        err << WarningStart(language, source) << Say(language, Phrase::kReduceHasNoEffect, {settings.reduceNamedBy})
            << "\n";
    }
    if (emptyFrames > 0) {
        const Phrase phrase = emptyFrames == 1 ? Phrase::kEmptyFramesOne : Phrase::kEmptyFramesMore;
        err << WarningStart(language, source)
            << Say(language, phrase, {std::to_string(emptyFrames), Printable(planned.target)}) << "\n";
    }
    if (settings.reduceAsked || emptyFrames > 0) ++tally.withWarnings;
}

// Converts one source as planned, reporting on `err`; its status.
int ConvertOne(const PlannedOutput& planned, const RunSettings& settings, WrittenOutputs& written, RunTally& tally,
               std::ostream& err) {
    const std::string& source = planned.source;
    const auto failed = [&](const FailureReport& failure) {
        err << FailureLine(failure.fileName.empty() ? source : failure.fileName, failure, settings.language,
                           settings.strict);
        ++tally.failed;
        return kExitSomeFailed;
    };
    if (planned.refused) return failed(*planned.refused);
    // As cp does: the source is converted once, where it was first named,
    // and that conversion's status is the run's.
    if (planned.givenBefore) {
        err << WarningStart(settings.language, source)
            << Say(settings.language, Phrase::kSameSourceTwice, {Printable(*planned.givenBefore)}) << "\n";
        ++tally.givenTwice;
        return kExitConverted;
    }
    if (const std::optional<std::string> earlier = written.Find(planned.target)) {
        const EInOutError again(io_code::kWrittenThisRun, Printable(planned.target) + " was already written from " +
                                                              Printable(*earlier) + " in this run; not replaced");
        return failed(Report(again));
    }
    try {
        if (planned.kind == PlannedOutput::Kind::kAnimation || planned.kind == PlannedOutput::Kind::kDescription) {
            SpritePlan plan = planned.kind == PlannedOutput::Kind::kAnimation ? PlanFromPictures(planned.frames)
                                                                              : PlanFromDescription(source);
            plan.alpha = settings.alpha.value_or(AlphaRule{});
            const ConversionSummary summary =
                BuildSprite(plan, planned.target, settings.exact ? nullptr : &settings.reduction, planned.permit);
            written.Remember(planned.target, source);
            ++tally.converted;
            return ReportPictureConverted(summary, planned, settings, tally, err);
        }
        if (planned.kind != PlannedOutput::Kind::kSprite) {
            ConvertSpriteSource(planned, settings, tally, err);
            written.Remember(planned.target, source);
            ++tally.converted;
            return kExitConverted;
        }
        // Under --strict, exactly the window's conversion and answers; the
        // conversion without options is `convert`, which tests may stand in
        // for.
        const AlphaRule alpha = settings.alpha.value_or(AlphaRule{});
        const bool plain = !settings.alpha && !settings.reduceAsked;
        const ConversionSummary summary =
            settings.strict  ? ConvertBitmapFile(source, planned.target, planned.permit)
            : settings.exact ? ConvertImageFile(source, planned.target, planned.permit, alpha)
            : plain          ? settings.convert(source, planned.target, planned.permit)
                    : ConvertImageFileFitted(source, planned.target, settings.reduction, planned.permit, alpha);
        written.Remember(planned.target, source);
        ++tally.converted;
        return ReportPictureConverted(summary, planned, settings, tally, err);
    } catch (...) {
        return failed(ReportCurrentException());
    }
}

}  // namespace

// A source named ".bmp" is all extension: its output is ".bam".
std::string OutputBesideSource(const std::string& sourcePath, const std::string& extension) {
    return WithExtension(sourcePath, extension, LeadingDot::kStartsExtension);
}

namespace {

int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, FileConverter convert,
        Language language) {
    const ParsedArguments parsed = ParseArguments(arguments, language);
    switch (parsed.kind) {
        case ParsedArguments::Kind::kUsageError: return UsageError(err, language, parsed.problem);
        case ParsedArguments::Kind::kHelp: return Answer(out, err, language, HelpText());
        case ParsedArguments::Kind::kVersion: return Answer(out, err, language, VersionText());
        case ParsedArguments::Kind::kRun: break;
    }
    const Options& options = parsed.options;
    const std::vector<std::string>& sources = options.sources;
    if (options.info) {
        return DescribeSprites(sources, options.verbose ? InfoDetail::kEveryColour : InfoDetail::kShort, out, err,
                               language);
    }
    std::optional<std::string> output = options.output;
    std::optional<std::string> outputDir = options.outputDir;
    // An existing folder named by -o is where the outputs go, as with -d.
    if (output && DirectoryExists(*output)) {
        outputDir = output;
        output.reset();
    }
    if (output && sources.size() > 1 && !options.frames)
        return UsageError(err, language, Say(language, Phrase::kOutputForOneSource));
    // Not a failure of each source in turn: no source could go anywhere.
    if (outputDir && IdentityOfPath(*outputDir).known && !DirectoryExists(*outputDir)) {
        return UsageError(err, language, Say(language, Phrase::kFolderNamesFile, {Printable(*outputDir)}));
    }

    RunSettings settings;
    settings.output = output;
    settings.outputDir = outputDir;
    settings.strict = options.strict;
    settings.exact = options.exact;
    settings.reduceAsked = options.reduce;
    settings.reduceNamedBy = options.reduceNamedBy;
    settings.force = options.force;
    settings.reduction = options.reduction;
    settings.alpha = options.alpha;
    settings.convert = convert;
    settings.workers = options.workers ? *options.workers : DefaultWorkers();
    settings.language = language;
    const std::vector<PlannedOutput> plan =
        options.frames ? std::vector<PlannedOutput>{PlanAnimation(sources, settings)} : PlanOutputs(sources, settings);

    // A batch flushes each folder once, at its end, not once an output.
    std::optional<FolderFlushesAtEnd> foldersAtEnd;
    if (plan.size() > 1) foldersAtEnd.emplace();
    WrittenOutputs written;
    std::vector<RunTally> tallies(plan.size());
    std::vector<int> statuses(plan.size(), kExitConverted);
    ConvertInOrder(
        plan.size(), ChainsOf(plan), settings.workers,
        [&](std::size_t n, std::ostream& messages) {
            statuses[n] = ConvertOne(plan[n], settings, written, tallies[n], messages);
        },
        err);
    int status = kExitConverted;
    RunTally tally;
    for (std::size_t n = 0; n < plan.size(); ++n) {
        tally.converted += tallies[n].converted;
        tally.withWarnings += tallies[n].withWarnings;
        tally.failed += tallies[n].failed;
        tally.givenTwice += tallies[n].givenTwice;
        // A failure outweighs lost colours, whichever comes first.
        const int sourceStatus = statuses[n];
        if (sourceStatus == kExitSomeFailed || (sourceStatus == kExitColoursLost && status == kExitConverted)) {
            status = sourceStatus;
        }
    }
    // Every output durable before the summary says it was made.
    foldersAtEnd.reset();
    if (plan.size() > 1) {
        out << "vorlent-convert: "
            << Say(language, Phrase::kSummary,
                   {Counted(language, sources.size(), Phrase::kSource, Phrase::kSources),
                    std::to_string(tally.converted), std::to_string(tally.withWarnings), std::to_string(tally.failed)});
        if (tally.givenTwice > 0) out << Say(language, Phrase::kSummaryGivenTwice, {std::to_string(tally.givenTwice)});
        out << "\n";
    }
    return status;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   FileConverter convert, Language language) {
    const int status = Run(arguments, out, err, convert, language);
    // A summary or a warning that never arrived leaves the user without
    // what the run had to say: that is no success.
    out.flush();
    err.flush();
    if ((status == kExitConverted || status == kExitColoursLost) && (!out || !err)) {
        if (!out) err << "vorlent-convert: " << Say(language, Phrase::kCannotWriteOutput) << "\n" << std::flush;
        return kExitSomeFailed;
    }
    return status;
}

}  // namespace vorlent
