// Records are filled from the wire by their layout codes, either read at run
// time (ImportLayout) or compiled into fixed loads and stores (ImportFixed,
// the decoders' fast path). Both must write the same record bytes from any
// source, for every length from empty to longer than the layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "messages/layout_fixed.h"
#include "messages/records.h"
#include "messages/records_io.h"
#include "messages/records_nav.h"

namespace {

// Every kind of code, repeat counts, text fields between bytes, and bytes
// that follow each other across blanks.
constexpr char kEveryCode[] = "b 3s B w 2d W l b b L f 5b 2s 12w 3l";

template <const char* Layout>
void ExpectSameAsRuntimeImport(const char* name) {
  SCOPED_TRACE(name);
  const std::size_t size = zelvo::LayoutSize(Layout);
  std::mt19937 rng(static_cast<unsigned>(size));
  std::vector<std::uint8_t> src(size + 4);
  for (int trial = 0; trial < 4; ++trial) {
    for (auto& b : src) b = static_cast<std::uint8_t>(rng());
    for (std::size_t len = 0; len <= size + 3; ++len) {
      std::vector<std::uint8_t> runtime(size + 8, 0xCC), fixed(size + 8, 0xCC);
      const std::size_t a = zelvo::ImportLayout(Layout, src.data(), len, runtime.data());
      const std::size_t b = zelvo::ImportFixed<Layout>(src.data(), len, fixed.data());
      ASSERT_EQ(a, b) << "length " << len;
      ASSERT_EQ(runtime, fixed) << "length " << len;
    }
  }
}

TEST(LayoutImport, CompiledLayoutsWriteWhatTheRuntimeReaderWrites) {
  ExpectSameAsRuntimeImport<kEveryCode>("every code");
  ExpectSameAsRuntimeImport<zelvo::kMeasNavLayout>("MID 2");
  ExpectSameAsRuntimeImport<zelvo::kMeasTrackerHeadLayout>("MID 4 head");
  ExpectSameAsRuntimeImport<zelvo::kTrackerChannelWireLayout>("MID 4 channel");
  ExpectSameAsRuntimeImport<zelvo::kGeodNavLayout>("MID 41");
  ExpectSameAsRuntimeImport<zelvo::kRxMgrParamsLayout>("MID 19");
  ExpectSameAsRuntimeImport<zelvo::kApmLayout>("MID 19 low power");
  ExpectSameAsRuntimeImport<zelvo::kEphemerisLayout>("MID 15");
  ExpectSameAsRuntimeImport<zelvo::kNlMeasLayout>("MID 28");
  ExpectSameAsRuntimeImport<zelvo::kNlInitLayout>("MID 31");
  ExpectSameAsRuntimeImport<zelvo::kBtDynParamLayout>("MID 59 SID 3");
}

}  // namespace
