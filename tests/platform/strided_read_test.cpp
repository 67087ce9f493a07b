// Small reads that stride through a file are served from reads ahead, many
// at once: they must give the file's bytes as a read of each would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

using namespace testing_support;
using platform::File;
using platform::Pc;

// A file of `records` records of `size` bytes, each byte telling its record
// and place apart from the others.
std::string StridedFile(int records, std::uint16_t size) {
  std::string bytes(static_cast<std::size_t>(records) * size, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('!' + (i / size * 7 + i % size) % 90);
  return bytes;
}

// The first `head` bytes of every record, read record after record as the
// name list reads them, across many windows of reads ahead; then a record
// written through the handle, which the next reads must see; then a head
// past the file's end, which comes back short.
TEST(StridedReads, GiveTheFileAsItIsAcrossWindowsAndAfterAWrite) {
  struct Case {
    int records;
    std::uint16_t size;
    std::uint16_t head;
  };
  for (const Case& c : {Case{3000, 5000, 26}, Case{7, 23066, 26}, Case{2100, 4096, 4095}}) {
    TempDir dir;
    const std::string bytes = StridedFile(c.records, c.size);
    dir.Write("HEADS.DAT", bytes);
    std::string heads, after_write;
    std::uint16_t past_end = 0;
    RunResult r = RunIn(dir, {}, [&](Pc& pc) {
      File f;
      pc.Assign(f, "HEADS.DAT");
      pc.Reset(f, c.size);
      std::vector<char> head(c.head);
      for (int i = 0; i < c.records; ++i) {
        f.record_size = c.size;
        pc.Seek(f, i);
        f.record_size = c.head;
        pc.Read(f, head.data());
        heads.append(head.data(), head.size());
      }
      // Record 2 rewritten, then the heads read again from record 0.
      f.record_size = c.size;
      pc.Seek(f, 2);
      pc.Write(f, std::string(c.size, '#').data());
      for (int i = 0; i < 4; ++i) {
        f.record_size = c.size;
        pc.Seek(f, i);
        f.record_size = c.head;
        pc.Read(f, head.data());
        after_write.append(head.data(), head.size());
      }
      f.record_size = c.size;
      pc.Seek(f, c.records);
      f.record_size = c.head;
      past_end = Unchecked(pc, [&] { pc.Read(f, head.data()); });
      pc.Close(f);
    });
    EXPECT_EQ(r.exit_code, 0) << r.screen;
    std::string expected;
    for (int i = 0; i < c.records; ++i) expected += bytes.substr(static_cast<std::size_t>(i) * c.size, c.head);
    EXPECT_EQ(heads, expected) << c.records << " records of " << c.size;
    std::string expected_after = expected.substr(0, 4u * c.head);
    expected_after.replace(2u * c.head, c.head, std::string(c.head, '#'));
    EXPECT_EQ(after_write, expected_after) << c.records << " records of " << c.size;
    EXPECT_EQ(past_end, 100) << c.records << " records of " << c.size;
  }
}

}  // namespace
