// The mutations of the fuzz driver: small random edits of an input, drawn
// from a seeded generator so that a run can be repeated.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

class Mutator {
public:
    Mutator(std::uint64_t seed, const std::vector<std::string>& dictionary, std::size_t max_size)
        : rng_(seed), dictionary_(dictionary), max_size_(max_size) {}

    // A copy of `input` with one to a few edits; `other` is spliced from.
    Bytes mutate(const Bytes& input, const Bytes& other);

    std::size_t below(std::size_t n) { return n == 0 ? 0 : rng_() % n; }

private:
    void edit_once(Bytes& b, const Bytes& other);

    std::mt19937_64 rng_;
    const std::vector<std::string>& dictionary_;
    std::size_t max_size_;
};

}  // namespace fuzz
