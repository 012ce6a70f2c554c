#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

#include "platform/posix.h"
#include "platform/random.h"

namespace pr {

namespace {

class MersenneRandom : public Random {
 public:
  MersenneRandom() : gen_(std::random_device{}()) {}

  // Every bit of the time counts, the fraction included: two reseeds a moment apart differ.
  void Reseed(double secondOfDay) override {
    uint64_t bits = 0;
    static_assert(sizeof bits == sizeof secondOfDay);
    std::memcpy(&bits, &secondOfDay, sizeof bits);
    std::seed_seq seq{static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)};
    gen_.seed(seq);
  }

  double Next() override { return static_cast<double>(gen_() >> 11) * 0x1.0p-53; }

 private:
  std::mt19937_64 gen_;
};

}  // namespace

std::unique_ptr<Random> MakeRandom() { return std::make_unique<MersenneRandom>(); }

}  // namespace pr
