// A small mutation fuzzer that drives any libFuzzer-style target (LLVMFuzzerTestOneInput).
//
// The project builds with g++, which has no libFuzzer, so this driver stands in: it replays the
// seed files, then mutates them (bit flips, random bytes, inserts, deletions, splices, cuts) for a
// bounded time or number of runs. Under ASan/UBSan any fault aborts the run, and the input that
// caused it is written to ./crash-input so it can be replayed by passing it as
// an argument. It is not coverage-guided; the targets keep the libFuzzer interface so that a
// coverage-guided fuzzer can drive them unchanged.
//
// usage: TARGET [-max_total_time=S] [-runs=N] [-seed=N] [-max_len=N] [DIR|FILE]...
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Present when built with a sanitizer: lets the driver save the input before the process dies.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The input being run, kept so that a fault handler can save it.
const Bytes* current = nullptr;

void SaveCurrent() {
    if (current == nullptr) {
        return;
    }
    if (std::FILE* f = std::fopen("crash-input", "wb")) {
        std::fwrite(current->data(), 1, current->size(), f);
        std::fclose(f);
        std::fprintf(stderr, "fuzz: the failing input is in ./crash-input (%zu bytes)\n",
                     current->size());
    }
}

void RunOne(const Bytes& input) {
    // Like libFuzzer, never hand a target a null pointer, even for the empty input.
    static const std::uint8_t empty = 0;
    current = &input;
    LLVMFuzzerTestOneInput(input.empty() ? &empty : input.data(), input.size());
    current = nullptr;
}

class Mutator {
  public:
    Mutator(std::uint64_t seed, std::size_t max_len) : rng_(seed), max_len_(max_len) {}

    Bytes Mutate(const Bytes& base, const std::vector<Bytes>& pool) {
        Bytes out = base;
        const int rounds = 1 + static_cast<int>(Below(4));
        for (int i = 0; i < rounds; ++i) {
            MutateOnce(out, pool);
        }
        if (out.size() > max_len_) {
            out.resize(max_len_);
        }
        return out;
    }

  private:
    std::size_t Below(std::size_t n) { return n == 0 ? 0 : rng_() % n; }

    std::uint8_t InterestingByte() {
        static constexpr std::uint8_t kValues[] = {0,   1,   0x7f, 0x80, 0xff, ' ',  '\n', '\\',
                                                   '"', '0', '9',  'A',  'z',  '#',  '[',  ']',
                                                   '=', '|', 0xc3, 0xe2, 0xd8, 0xdc, 0xfe, 0x10};
        return Below(2) ? kValues[Below(std::size(kValues))] : static_cast<std::uint8_t>(rng_());
    }

    void MutateOnce(Bytes& b, const std::vector<Bytes>& pool) {
        switch (Below(7)) {
            case 0:  // flip a bit
                if (!b.empty())
                    b[Below(b.size())] ^= static_cast<std::uint8_t>(1u << Below(8));
                break;
            case 1:  // overwrite a byte
                if (!b.empty())
                    b[Below(b.size())] = InterestingByte();
                break;
            case 2: {  // insert a few bytes
                const std::size_t at = Below(b.size() + 1);
                const std::size_t n = 1 + Below(8);
                for (std::size_t i = 0; i < n; ++i)
                    b.insert(b.begin() + at, InterestingByte());
                break;
            }
            case 3:  // erase a range
                if (!b.empty()) {
                    const std::size_t at = Below(b.size());
                    const std::size_t n = 1 + Below(std::min<std::size_t>(16, b.size() - at));
                    b.erase(b.begin() + at, b.begin() + at + n);
                }
                break;
            case 4:  // duplicate a range
                if (!b.empty() && b.size() < max_len_) {
                    const std::size_t at = Below(b.size());
                    const std::size_t n = 1 + Below(std::min<std::size_t>(64, b.size() - at));
                    Bytes piece(b.begin() + at, b.begin() + at + n);
                    b.insert(b.begin() + Below(b.size() + 1), piece.begin(), piece.end());
                }
                break;
            case 5:  // splice with another input
                if (!pool.empty()) {
                    const Bytes& other = pool[Below(pool.size())];
                    const std::size_t keep = Below(b.size() + 1);
                    const std::size_t from = Below(other.size() + 1);
                    b.resize(keep);
                    b.insert(b.end(), other.begin() + from, other.end());
                }
                break;
            default:  // cut the tail
                b.resize(Below(b.size() + 1));
                break;
        }
    }

    std::mt19937_64 rng_;
    std::size_t max_len_;
};

bool Flag(std::string_view arg, std::string_view name, long long& value) {
    if (!arg.starts_with(name)) {
        return false;
    }
    value = std::atoll(std::string(arg.substr(name.size())).c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    long long max_seconds = 10, runs = -1, seed = 1, max_len = 4096;
    std::vector<Bytes> pool;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (Flag(arg, "-max_total_time=", max_seconds) || Flag(arg, "-runs=", runs) ||
            Flag(arg, "-seed=", seed) || Flag(arg, "-max_len=", max_len)) {
            continue;
        }
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg)) {
                if (entry.is_regular_file())
                    pool.push_back(ReadFile(entry.path()));
            }
        } else if (std::filesystem::is_regular_file(arg, ec)) {
            pool.push_back(ReadFile(arg));
        }
    }
    if (__sanitizer_set_death_callback != nullptr) {
        __sanitizer_set_death_callback(SaveCurrent);
    }

    // Seeds first, as given, then the empty input.
    for (const Bytes& seed_input : pool)
        RunOne(seed_input);
    RunOne(Bytes{});
    if (pool.empty())
        pool.push_back(Bytes{});

    Mutator mutator(static_cast<std::uint64_t>(seed), static_cast<std::size_t>(max_len));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(max_seconds);
    long long done = 0;
    for (; runs < 0 || done < runs; ++done) {
        if ((done & 0xff) == 0 && std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        Bytes input = mutator.Mutate(pool[done % pool.size()], pool);
        RunOne(input);
        // Keep a few mutants so that mutations can stack over time.
        if (pool.size() < 256 && done % 97 == 0)
            pool.push_back(std::move(input));
    }
    std::printf("fuzz: %lld runs from %zu inputs, no fault\n", done, pool.size());
    return 0;
}
