#include "testing/damage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <regex>
#include <set>

namespace zarn::test {

namespace {

std::string word(std::uint32_t value) {
    std::string w(4, '\0');
    for (int k = 0; k < 4; ++k) w[static_cast<std::size_t>(k)] = static_cast<char>((value >> (8 * k)) & 0xFF);
    return w;
}

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// `count` places in [0, size), spread evenly, the first one first.
std::vector<std::size_t> spread(std::size_t size, std::size_t count) {
    std::vector<std::size_t> places;
    if (size == 0 || count == 0) return places;
    if (count >= size) {
        for (std::size_t k = 0; k < size; ++k) places.push_back(k);
        return places;
    }
    for (std::size_t k = 0; k < count; ++k) places.push_back(k * size / count);
    return places;
}

// The status of a run that could not be started under the limit.
constexpr int kNotStarted = -1000;

}  // namespace

std::vector<DamagedCopy> damagedCopies(const std::string& pristine, std::size_t budget) {
    std::vector<DamagedCopy> copies;
    const std::size_t size = pristine.size();
    // Counts a reader might take at face value: the largest, negative ones,
    // and ones large enough to hurt that still look like sizes.
    const std::uint32_t counts[] = {0x7fffffffu, 0x80000000u, 0xffffffffu, 0x10000000u, 0x00100000u};

    // A quarter of the budget cuts the file short: nothing left, a word cut
    // in two, half a file, the last byte missing, and places between.
    std::set<std::size_t> cuts = {0, 3, size / 2, size > 0 ? size - 1 : 0};
    for (std::size_t cut : spread(size, budget / 4)) cuts.insert(cut);
    for (std::size_t cut : cuts)
        if (cut < size) copies.push_back({"cut to " + std::to_string(cut), pristine.substr(0, cut)});

    // A record after the last one whose first word is a huge count.
    for (std::uint32_t c : {counts[0], counts[2]})
        copies.push_back({"appended " + hex(c), pristine + word(c) + word(c)});

    for (std::size_t at : spread(size, budget / 4)) {
        std::string bytes = pristine;
        bytes[at] = static_cast<char>(~static_cast<unsigned char>(bytes[at]));
        copies.push_back({"byte " + std::to_string(at) + " inverted", bytes});
    }

    // Every value at the first word; one value each, in turn, at the others.
    std::size_t turn = 0;
    for (std::size_t w : spread(size / 4, budget / 2)) {
        const std::size_t values = w == 0 ? std::size(counts) : 1;
        for (std::size_t v = 0; v < values; ++v) {
            const std::uint32_t c = counts[(w == 0 ? v : turn++) % std::size(counts)];
            std::string bytes = pristine;
            bytes.replace(4 * w, 4, word(c));
            copies.push_back({"word " + std::to_string(w) + " = " + hex(c), bytes});
        }
    }
    return copies;
}

RunResult runWithMemoryLimit(const std::vector<std::string>& argv, const std::string& cwd, const Environment& env) {
    Conditions conditions;
    conditions.env = env;
    conditions.memoryLimit = kDamageMemoryLimit;
    std::vector<std::string> args(argv.begin() + 1, argv.end());
    std::optional<RunResult> run = runProgramUnder(argv.front(), args, cwd, conditions);
    if (!run) {
        RunResult refused;
        refused.status = kNotStarted;
        return refused;
    }
    return *run;
}

std::string damageVerdict(const RunResult& run, int warnedStatus) {
    const std::string output = run.out + run.err;
    static const std::regex coded(R"((^|\n)\d{4} : \*\*(Fatal|Error)\*\*)");
    static const std::regex warned(R"((^|\n)\d{4} : \*\*Warning\*\*)");
    const bool explained = std::regex_search(output, coded) ||
                           (warnedStatus != 0 && run.status == warnedStatus && std::regex_search(output, warned));
    std::string wrong;
    if (run.status == kNotStarted)
        wrong += "not started under the memory limit; ";
    else if (run.status >= 1000)
        wrong += "ended by signal " + std::to_string(run.status - 1000) + "; ";
    else if (run.status != 0 && !explained)
        wrong += "status " + std::to_string(run.status) + " without a coded message; ";
    if (output.find("Sanitizer") != std::string::npos || output.find("runtime error:") != std::string::npos)
        wrong += "sanitizer report; ";
    if (run.peakKilobytes > kDamageMemoryLimit / 1024)
        wrong += "peak memory " + std::to_string(run.peakKilobytes / 1024) + " MB; ";
    if (run.cpuSeconds > kDamageSecondsLimit) wrong += "took " + std::to_string(run.cpuSeconds) + " s; ";
    return wrong;
}

}  // namespace zarn::test
