// Every text vorlent-convert says of its own, in English and in German, in
// one table, so that no message exists in one language only. Failures
// raised below the command line carry both of theirs with them
// (platform/exceptions.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/user_language.h"

namespace vorlent {

enum class Phrase {
    kWarning,
    kGreenMadeTransparentOne,
    kGreenMadeTransparentMore,
    kColoursLostOne,
    kColoursLostMore,
    kColoursReduced,
    kPartlyTransparentOne,
    kPartlyTransparentMore,
    kReduceHasNoEffect,
    kEmptyFramesOne,
    kEmptyFramesMore,
    kSameSourceTwice,
    kSummary,
    kSummaryGivenTwice,
    kCannotWriteOutput,
    kTryHelp,
    kPressKey,
    // Nouns, one and more.
    kColour,
    kColours,
    kPixel,
    kPixels,
    kSource,
    kSources,
    kOfThePicture,
    // Usage errors.
    kUnknownOption,
    kNeedsValue,
    kNeedsNonEmptyValue,
    kAnOutputFile,
    kANumberOfColours,
    kAnAlphaValue,
    kAColour,
    kANumberOfWorkers,
    kAFolder,
    kGivenTwice,
    kNeedsNumberFromOne,
    kMatteNeedsColour,
    kNoSource,
    kDoNotGoTogether,
    kInfoWritesNothing,
    kInfoTakesNoAlpha,
    kVerboseOnlyWithInfo,
    kOutputForOneSource,
    kFolderNamesFile,
};

// The phrase in `language`, each "{1}" ... "{9}" replaced by that value.
std::string Say(Language language, Phrase phrase, const std::vector<std::string>& values = {});

// "1 colour", "2 Farben": the count and the noun for one or for more.
std::string Counted(Language language, std::uint64_t count, Phrase one, Phrase more);

}  // namespace vorlent
