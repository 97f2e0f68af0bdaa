// Copying a source's store into its owner's store message by message: the
// owner's store must always hold what a whole copy would give it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "messages/cdata.h"

namespace {

const char* Base(const CData& d) {
  return reinterpret_cast<const char*>(static_cast<const CDataFields*>(&d));
}

// Byte for byte, except the text buffers, which count up to their NUL.
::testing::AssertionResult SameContent(const CData& a, const CData& b) {
  struct Part {
    std::size_t begin, end;
  };
  const std::size_t text = offsetof(CDataFields, text);
  const std::size_t textEnd = text + sizeof a.text;
  const std::size_t unknown = offsetof(CDataFields, unknownText);
  const std::size_t unknownEnd = unknown + sizeof a.unknownText;
  const Part raw[] = {{0, text}, {textEnd, unknown}, {unknownEnd, sizeof(CDataFields)}};
  for (const Part& p : raw) {
    if (std::memcmp(Base(a) + p.begin, Base(b) + p.begin, p.end - p.begin) == 0) continue;
    std::size_t i = p.begin;
    while (Base(a)[i] == Base(b)[i]) ++i;
    return ::testing::AssertionFailure() << "first difference at byte " << i;
  }
  if (a.textLen != b.textLen || std::strcmp(a.text, b.text) != 0)
    return ::testing::AssertionFailure() << "text differs";
  if (std::strcmp(a.unknownText, b.unknownText) != 0)
    return ::testing::AssertionFailure() << "unknown text differs";
  return ::testing::AssertionSuccess();
}

std::vector<std::uint8_t> RandomPayload(std::mt19937& rng, int mid, int sid, int length) {
  std::vector<std::uint8_t> p(static_cast<std::size_t>(length));
  for (auto& b : p) b = static_cast<std::uint8_t>(rng());
  p[0] = static_cast<std::uint8_t>(mid);
  if (length > 1) p[1] = static_cast<std::uint8_t>(sid);
  return p;
}

struct Stores {
  std::unique_ptr<CData> source = std::make_unique<CData>();
  std::unique_ptr<CData> owner = std::make_unique<CData>();
  Stores() { source->TrackChanges(true); }
};

// Every MID with every second byte (the SID of the families that have one),
// random bodies of random length, one after the other into the same pair of
// stores: each record left behind by an earlier message must survive too.
TEST(StoreCopy, EveryMessageKindLeavesTheOwnerEqualToTheSource) {
  Stores s;
  std::mt19937 rng(1234);
  s.source->CopyChangesTo(*s.owner);
  for (int mid = 0; mid < 256; ++mid) {
    for (int sid = 0; sid < 256; ++sid) {
      const int length = sid < 2 ? sid + 1 : 2 + static_cast<int>(rng() % 600);
      const auto p = RandomPayload(rng, mid, sid, length);
      s.source->Decode(p.data(), length);
      s.source->CopyChangesTo(*s.owner);
      ASSERT_TRUE(SameContent(*s.source, *s.owner))
          << "MID " << mid << " byte " << sid << " length " << length;
    }
  }
}

// The other writers of a source's store: sentences, program error texts
// (which put MID and text source back), the OkToSend sentence, and a text
// shorter than the one before.
TEST(StoreCopy, TextsErrorTextsAndSentenceRecordsReachTheOwner) {
  Stores s;
  std::mt19937 rng(99);
  const std::string longLine = "$GPGSV," + std::string(300, '7') + "*00\r\n";
  const std::string okLine = "$ROVA150,0*00\r\n";
  for (int round = 0; round < 20; ++round) {
    const auto p = RandomPayload(rng, 41, 0, 91);
    s.source->Decode(p.data(), 91);
    s.source->CopyChangesTo(*s.owner);
    ASSERT_TRUE(SameContent(*s.source, *s.owner));

    s.source->DecodeText(longLine.c_str(), static_cast<int>(longLine.size()));
    s.source->SetTextSource(round % 2 == 0 ? -2 : 0);
    s.source->CopyChangesTo(*s.owner);
    ASSERT_TRUE(SameContent(*s.source, *s.owner));

    s.source->DecodeText(okLine.c_str(), static_cast<int>(okLine.size()));
    ASSERT_TRUE(zelvo::ParseOkToSendSentence(*s.source, s.source->text, s.source->textLen));
    s.source->CopyChangesTo(*s.owner);
    ASSERT_TRUE(SameContent(*s.source, *s.owner));
    EXPECT_EQ(s.owner->okToSend.ok, 0);

    const char report[] = "Comm: Msg 0x29 bad tail sync: B0 00";
    s.source->ShowAsErrorText(report, sizeof report - 1, [](CData&) {});
    s.source->CopyChangesTo(*s.owner);
    ASSERT_TRUE(SameContent(*s.source, *s.owner));
    EXPECT_STREQ(s.owner->text, report);
  }
}

// Whenever the owner's store cannot know what it missed, the whole store is
// copied: another source in between (main and auxiliary port), a second
// owner of the same source, a write into the owner's store, a store that does
// not track its changes (direct writes), and a store read back from a
// recording.
TEST(StoreCopy, WholeCopyWheneverTheOwnerMayHaveMissedSomething) {
  std::mt19937 rng(7);
  auto decode = [&rng](CData& d, int mid) {
    const auto p = RandomPayload(rng, mid, 1, 120);
    d.Decode(p.data(), 120);
  };
  {
    Stores mainPort;
    CData aux;
    aux.TrackChanges(true);
    for (int i = 0; i < 6; ++i) {
      CData& from = i % 2 == 0 ? *mainPort.source : aux;
      decode(from, i < 3 ? 4 : 2);
      from.CopyChangesTo(*mainPort.owner);
      ASSERT_TRUE(SameContent(from, *mainPort.owner)) << i;
    }
  }
  {
    Stores s;
    CData second;
    for (int i = 0; i < 6; ++i) {
      decode(*s.source, 28 + i % 4);
      s.source->CopyChangesTo(i % 3 == 0 ? second : *s.owner);
    }
    s.source->CopyChangesTo(second);
    s.source->CopyChangesTo(*s.owner);
    EXPECT_TRUE(SameContent(*s.source, second));
    EXPECT_TRUE(SameContent(*s.source, *s.owner));
  }
  {
    Stores s;
    decode(*s.source, 41);
    s.source->CopyChangesTo(*s.owner);
    s.owner->SetText("overwritten", 11);
    decode(*s.source, 2);
    s.source->CopyChangesTo(*s.owner);
    EXPECT_TRUE(SameContent(*s.source, *s.owner));
    *s.owner = CData();  // a whole copy into it
    decode(*s.source, 2);
    s.source->CopyChangesTo(*s.owner);
    EXPECT_TRUE(SameContent(*s.source, *s.owner));
  }
  {
    CData untracked;
    CData owner;
    decode(untracked, 41);
    untracked.CopyChangesTo(owner);
    untracked.measNav.x = 123456;  // a direct write
    untracked.CopyChangesTo(owner);
    const int32_t x = owner.measNav.x;  // packed: read by value
    EXPECT_EQ(x, 123456);
  }
  {
    Stores s;
    decode(*s.source, 41);
    s.source->CopyChangesTo(*s.owner);
    const std::string line = "41,1,2,3";
    s.source->ParseLogLine(line.c_str(), static_cast<int>(line.size()));
    s.source->pcTime = 77;
    s.source->CopyChangesTo(*s.owner);
    EXPECT_TRUE(SameContent(*s.source, *s.owner));
  }
}

}  // namespace
