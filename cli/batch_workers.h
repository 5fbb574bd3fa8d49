// The sources of a batch converted on several threads at once, as if one
// after the other: each source's messages come out together and in the
// order of the sources, as soon as every earlier source's have.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <vector>

namespace vorlent {

// At most this many threads convert at once.
inline constexpr unsigned kMostWorkers = 63;

// One thread for each core the machine has.
unsigned DefaultWorkers();

// Calls `convert(i, messages)` once for every source i below `sources`, on
// up to `workers` threads. The sources of one chain are converted one after
// another in their order, by one thread: sources that may meet (two outputs
// of one name) go in one chain, so the first is written first, as in a
// run of one thread. Chains start in the order of their first source, and
// together name every source once. What a source writes to its `messages`
// appears on `err`. `convert` must be safe to call on several threads at
// once; what it throws is thrown here once every thread has ended.
// Calls `work(i)` once for every i below `count`, on up to `workers`
// threads, and returns when all are done; what it throws is thrown here.
// For the small independent looks at each source before a batch starts.
void ForEachAtOnce(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& work);

void ConvertInOrder(std::size_t sources, const std::vector<std::vector<std::size_t>>& chains, unsigned workers,
                    const std::function<void(std::size_t, std::ostream&)>& convert, std::ostream& err);

}  // namespace vorlent
