#include "output/output_path.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/output/path_kinds.h"
#include "core/settings/temp_dir.h"
#include "output/text_file_io.h"

namespace {

using zelvo::OutputKind;
using zelvo::test::FileType;
using zelvo::test::TempDir;

// Every kind of output path through the whole-file writer: a link is
// followed and stays a link, a device or FIFO is written in place and stays
// what it was, anything else is refused and left alone. The same resolution
// serves every writer of the program and of zelvocli.
TEST(OutputPath, EveryKindOfPathIsWrittenWhereItBelongsOrRefused) {
  struct Case {
    const char* name;
    // Makes what is at "out" in dir; false when this machine cannot.
    std::function<bool(TempDir&)> make;
    OutputKind kind;
    bool written;
    FileType typeAfter;     // what "out" is afterwards
    const char* contentAt;  // the file that must hold the new content, or null
  };
  const Case cases[] = {
      {"nothing there yet", [](TempDir&) { return true; }, OutputKind::kNewFile, true,
       FileType::kRegular, "out"},
      {"a regular file",
       [](TempDir& d) {
         zelvo::test::WriteFile(d.File("out"), "old content");
         return true;
       },
       OutputKind::kRegular, true, FileType::kRegular, "out"},
      {"a link to a file",
       [](TempDir& d) {
         zelvo::test::WriteFile(d.File("real"), "old");
         return ::symlink("real", d.File("out").c_str()) == 0;
       },
       OutputKind::kRegular, true, FileType::kLink, "real"},
      {"a link to a file not made yet",
       [](TempDir& d) { return ::symlink("later", d.File("out").c_str()) == 0; },
       OutputKind::kNewFile, true, FileType::kLink, "later"},
      {"a chain of links into a folder",
       [](TempDir& d) {
         return ::mkdir(d.File("sub").c_str(), 0700) == 0 &&
                ::symlink("sub/second", d.File("out").c_str()) == 0 &&
                ::symlink("../real", d.File("sub/second").c_str()) == 0;
       },
       OutputKind::kNewFile, true, FileType::kLink, "real"},
      {"a /dev/null look-alike",
       [](TempDir& d) { return zelvo::test::MakeMemDevice(d.File("out"), 3); },
       OutputKind::kInPlace, true, FileType::kCharDevice, nullptr},
      {"a /dev/full look-alike",
       [](TempDir& d) { return zelvo::test::MakeMemDevice(d.File("out"), 7); },
       OutputKind::kInPlace, false, FileType::kCharDevice, nullptr},
      {"a link to /dev/null",
       [](TempDir& d) { return ::symlink("/dev/null", d.File("out").c_str()) == 0; },
       OutputKind::kInPlace, true, FileType::kLink, nullptr},
      {"a folder", [](TempDir& d) { return ::mkdir(d.File("out").c_str(), 0700) == 0; },
       OutputKind::kRefused, false, FileType::kFolder, nullptr},
      {"a socket", [](TempDir& d) { return zelvo::test::MakeSocketFile(d.File("out")); },
       OutputKind::kRefused, false, FileType::kSocket, nullptr},
      {"a loop of links",
       [](TempDir& d) {
         return ::symlink("other", d.File("out").c_str()) == 0 &&
                ::symlink("out", d.File("other").c_str()) == 0;
       },
       OutputKind::kRefused, false, FileType::kLink, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    if (!c.make(dir)) {
      // Device nodes need root outside a container; the rest always works.
      ASSERT_EQ(c.typeAfter, FileType::kCharDevice);
      continue;
    }
    const std::string out = dir.File("out");
    const zelvo::OutputTarget target = zelvo::ResolveOutput(out);
    EXPECT_EQ(target.kind, c.kind);
    EXPECT_EQ(target.Refused(), !target.error.empty());
    EXPECT_EQ(zelvo::ReplaceFileContent(out, "new content\n"), c.written);
    EXPECT_EQ(zelvo::test::TypeOf(out), c.typeAfter);
    if (c.contentAt != nullptr) {
      EXPECT_EQ(zelvo::test::ReadFile(dir.File(c.contentAt)), "new content\n");
    }
    // Nothing else is left behind (no temporary file beside the target).
    for (const std::string& name : dir.Names()) {
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
    if (c.kind == OutputKind::kRefused) {
      std::string why;
      EXPECT_FALSE(zelvo::PrepareOutput(out, &why));
      EXPECT_EQ(why.rfind("cannot write " + out + ": ", 0), 0u) << why;
      EXPECT_EQ(zelvo::test::TypeOf(out), c.typeAfter);
    }
  }
}

// A FIFO is opened and written, never replaced: its reader gets the content.
TEST(OutputPath, AFifoIsWrittenToItsReader) {
  TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink("pipe", dir.File("link").c_str()), 0);
  for (const std::string& path : {fifo, dir.File("link")}) {
    SCOPED_TRACE(path);
    zelvo::test::FifoReader reader(fifo);
    EXPECT_EQ(zelvo::ResolveOutput(path).kind, OutputKind::kInPlace);
    EXPECT_TRUE(zelvo::ReplaceFileContent(path, "through the pipe\n"));
    EXPECT_EQ(reader.Finish(), "through the pipe\n");
    EXPECT_EQ(zelvo::test::TypeOf(fifo), FileType::kFifo);
  }
  // A writer that never comes (a program that fails before it opens its
  // output) leaves the reader with nothing, not waiting.
  zelvo::test::FifoReader idle(fifo);
  EXPECT_EQ(idle.Finish(), "");
}

}  // namespace
